#pragma once
#include <cstdint>

#include "song/tempo_map.h"

namespace tam {

// The clocks of a chart's play at one moment.
struct ChartMoment {
  double micros = 0.0;        // from the chart's zero (negative during a lead-in)
  int32_t clock = 0;          // the stage clock: the whole tick of the chart due at `micros`
  double heard_micros = 0.0;  // the moment the player hears: the latency behind `micros`
  int32_t heard_clock = 0;    // the whole tick due at `heard_micros`: what is judged and drawn
};

// The clock of a chart's play: the chart's tempo map applied to the audio stream's time since
// the chart's zero, so that what is seen, judged and heard share one time and no tempo change or
// stop is late by a frame. The heard clock takes the latency off in time, then maps it. The
// chart's time may run at a share of the stream's (a practice speed), stand (a pause) or go on
// from another moment (a practice loop's jump): the key sounds keep their pitch, their times follow.
class ChartClock {
 public:
  // The chart's zero comes `lead_in_ticks` at the starting tempo after stream moment
  // `stream_micros` (the clock reads -lead_in_ticks then); the heard moments are
  // `latency_micros` behind. The map is copied; the time runs at the stream's.
  void Start(const TempoMap& tempo, double stream_micros, int32_t lead_in_ticks, int64_t latency_micros);
  // The clocks at stream moment `stream_micros` (the sound engine's StreamMicros).
  ChartMoment At(double stream_micros) const;
  // From stream moment `stream_micros` on, the chart's time runs at `share` of the stream's
  // (0: it stands).
  void SetShare(double stream_micros, double share);
  // At stream moment `stream_micros` the chart is at `chart_micros` (from its zero) and goes on.
  void GoOnFrom(double stream_micros, double chart_micros);
  double Share() const { return share_; }
  const TempoMap& Tempo() const { return tempo_; }

 private:
  TempoMap tempo_;
  double anchor_stream_micros_ = 0.0;  // a stream moment ...
  double anchor_micros_ = 0.0;         // ... and the chart's moment then
  double share_ = 1.0;
  int64_t latency_micros_ = 0;
};

// The whole tick of `tempo` due at `micros`: the tick it has reached, a millionth of a tick
// short counting as reached (so a moment computed from a tick maps back onto it), within the
// range of the stage clock.
int32_t WholeTickAt(const TempoMap& tempo, double micros);

}  // namespace tam
