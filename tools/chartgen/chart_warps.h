#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "audio/composition.h"
#include "chart_source.h"

namespace tam::tools {

// A chart's warps laid on its composition's time: the chart ticks each adds after its beat and
// the tempo objects that make the chart run through it at its tempo. Ticks are the composition's
// (kTicksPerQuarter a quarter note).
class ChartWarps {
 public:
  ChartWarps(const Composition& song, const std::vector<WarpRule>& warps);

  // The ticks the warps on beats before composition tick `tick` add to the chart (a note on a
  // warp's own beat is due as the warp begins).
  int64_t Before(int64_t tick) const;
  // The seconds the warps add to the music.
  double Seconds() const;
  // The chart's tempo objects, chart tick -> tempo: the composition's changes (a change on a
  // warp's beat holds from the warp's end), each warp's tempo and, at its end, the composition's
  // tempo again. `chart_tick` places a composition tick on the chart.
  std::map<int64_t, double> TempoObjects(const std::function<int64_t(int64_t)>& chart_tick) const;

 private:
  struct Warp {
    int64_t tick = 0;    // the composition tick of its beat
    int64_t length = 0;  // chart ticks
    double bpm = 0;
  };
  // The tempo in force at composition tick `tick`, a change at it included.
  double TempoAt(int64_t tick) const;

  const Composition& song_;
  std::vector<Warp> warps_;
};

}  // namespace tam::tools
