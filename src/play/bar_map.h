#pragma once
#include <cstdint>
#include <vector>

namespace tam {

struct MidiSequence;

// Bars of four quarter notes (768 ticks each) unless a song says otherwise.
inline constexpr int64_t kCommonBarTicks = 4 * 768;

// From `tick` on, the song's bars are `ticks_per_bar` long (a change starts a new bar there).
struct BarLength {
  int64_t tick = 0;
  int64_t ticks_per_bar = kCommonBarTicks;
};

// Where the bars of a song begin, in ticks from its zero: bar 1 begins at tick 0, each bar
// lasts the length in force where it begins, and a change of length between two bar lines
// begins a new bar where it stands. The last length goes on for ever.
class BarMap {
 public:
  // Bars of kCommonBarTicks throughout.
  BarMap();
  // Bars of `lengths` (in any order; of those at one tick the last given holds; lengths below
  // one tick and anything before tick 0 are left out; 4/4 until the first).
  explicit BarMap(std::vector<BarLength> lengths);
  // The bars of a MIDI sequence by its time signatures (none: 4/4 throughout).
  static BarMap OfSequence(const MidiSequence* sequence);
  // The bars of a chart whose measures begin at `starts` (ascending ticks, the first at 0): the
  // measures themselves, the last one's length going on.
  static BarMap OfMeasureStarts(const std::vector<int64_t>& starts);

  // The bar that `tick` lies in (1 for a tick before the song's zero).
  int BarAt(int64_t tick) const;
  // The tick at which bar `bar` begins (bar 1 for anything below it).
  int64_t StartOf(int bar) const;

 private:
  // From `tick` on (the start of bar `bar`), bars of `ticks_per_bar`.
  struct Run {
    int64_t tick = 0;
    int bar = 1;
    int64_t ticks_per_bar = kCommonBarTicks;
  };
  std::vector<Run> runs_;  // by tick, the first at 0
};

}  // namespace tam
