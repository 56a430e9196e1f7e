#pragma once
#include <cstdint>
#include <vector>

namespace tam {

// A change of tempo to `bpm` beats per minute at `tick` (768 ticks a quarter note from the song's
// zero).
struct TempoChange {
  int64_t tick = 0;
  double bpm = 120.0;
};

// A stop: at `tick` the song's clock stands still for as long as `ticks` last at the tempo in
// force there (a chart's #STOPxx of n 192nds of a whole note is 16 x n ticks).
struct TempoStop {
  int64_t tick = 0;
  double ticks = 0.0;
};

// When each tick of a song is due and which tick is due at a moment, from the tempo at the song's
// zero, its changes and its stops. Moments are microseconds from the song's zero; before the zero
// (a lead-in) the clock runs at the starting tempo. Built once; a lookup is a binary search.
class TempoMap {
 public:
  // A song at `start_bpm` throughout (120 when it is not a tempo: not above 0 or not finite).
  explicit TempoMap(double start_bpm = 120.0);
  // A song that starts at `start_bpm` with `changes` and `stops`, in any order. At one tick the
  // change given last holds, also for a stop there; changes to no tempo (not above 0 or not
  // finite), stops not above 0, and anything at a negative tick are left out.
  TempoMap(double start_bpm, std::vector<TempoChange> changes, std::vector<TempoStop> stops);

  // The tempo the song starts at (and that a lead-in runs at).
  double StartBpm() const { return start_bpm_; }
  // The moment `tick` is due; a tick where a stop is is due when the stop begins.
  double MicrosAt(double tick) const;
  // The tick due at `micros`: it stands at a stop's tick while the stop lasts, and moves on at
  // the tempo in force between changes.
  double TickAt(double micros) const;
  // The tempo in force at `tick`: from a change's own tick on, the new one.
  double BpmAt(double tick) const;
  // True while the clock stands in a stop at `micros`.
  bool StoppedAt(double micros) const;

 private:
  // From `tick` on (reached at `micros`), the clock first stands for `stop_micros`, then runs at
  // `bpm` until the next segment.
  struct Segment {
    int64_t tick = 0;
    double micros = 0.0;
    double stop_micros = 0.0;
    double bpm = 120.0;
    double micros_per_tick = 0.0;
  };
  // The last segment that starts at or before `tick` (by tick) or `micros` (by moment).
  const Segment& SegmentAtTick(double tick) const;
  const Segment& SegmentAtMicros(double micros) const;

  double start_bpm_ = 120.0;
  std::vector<Segment> segments_;  // by tick; the first at tick 0
};

// The microseconds one tick lasts at `bpm` beats per minute.
double MicrosPerTick(double bpm);

}  // namespace tam
