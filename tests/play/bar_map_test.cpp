/*
 * Checks the conversion between bar numbers and ticks in both directions, for maps built from a
 * song's meter changes or from a chart's measure starts.
 */
#include "play/bar_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "sound/midi_sequence.h"

namespace tam {
namespace {

struct BarCase {
  const char* name;
  BarMap bars;
  std::vector<std::pair<int, int64_t>> starts;  // bar, the tick it begins at
};

// The sequence ends with this call, so the returned map must not depend on it afterwards.
BarMap OfMeters(std::vector<MeterChange> meters) {
  MidiSequence sequence;
  sequence.meters = std::move(meters);
  return BarMap::OfSequence(&sequence);
}

TEST(BarMapTest, BarsBeginWhereTheSongsMetersPutThem) {
  // A meter is its tick, its upper number and the power of two of its lower one; a quarter is 768
  // ticks. So {0, 6, 3} is 6/8: 6 x 384 = 2304 ticks a bar.
  const std::vector<BarCase> cases = {
      {"no meter: 4/4", BarMap::OfSequence(nullptr), {{1, 0}, {2, 3072}, {3, 6144}, {100, 99 * 3072}}},
      {"3/4 from the start", OfMeters({{0, 3, 2}}), {{1, 0}, {2, 2304}, {3, 4608}}},
      {"6/8, then 2/4 from bar 3", OfMeters({{0, 6, 3}, {4608, 2, 2}}), {{2, 2304}, {3, 4608}, {4, 6144}, {5, 7680}}},
      {"a change inside a bar begins a bar there", OfMeters({{0, 4, 2}, {4000, 3, 2}}),
       {{2, 3072}, {3, 4000}, {4, 6304}}},
      {"of two at one tick the last holds", OfMeters({{0, 4, 2}, {0, 5, 3}}), {{2, 1920}, {3, 3840}}},
      {"the same meter again changes nothing", OfMeters({{0, 4, 2}, {6144, 4, 2}}), {{3, 6144}, {4, 9216}}},
      {"a chart's measures, the last one's length going on", BarMap::OfMeasureStarts({0, 2304, 6912, 9984}),
       {{1, 0}, {2, 2304}, {3, 6912}, {4, 9984}, {5, 13056}}},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [bar, tick] : c.starts) {
      EXPECT_EQ(c.bars.StartOf(bar), tick) << "bar " << bar;
      EXPECT_EQ(c.bars.BarAt(tick), bar) << "tick " << tick;
      // The tick before a bar belongs to the previous bar, except that tick -1 stays in bar 1.
      EXPECT_EQ(c.bars.BarAt(tick - 1), bar - 1 < 1 ? 1 : bar - 1) << "tick " << tick - 1;
    }
  }
}

TEST(BarMapTest, BeforeTheSongsZeroIsItsFirstBar) {
  const BarMap bars = OfMeters({{0, 3, 2}});
  EXPECT_EQ(bars.BarAt(-5000), 1);
  // Bars count from 1, so bar numbers below that give the song's start.
  EXPECT_EQ(bars.StartOf(0), 0);
  EXPECT_EQ(bars.StartOf(-3), 0);
}

}  // namespace
}  // namespace tam
