#include "results/chart_sums.h"

#include <gtest/gtest.h>

namespace tam {
namespace {

SongEvent Note(int lane, uint32_t start, uint32_t length, bool hold) {
  SongEvent e;
  e.lane = static_cast<int16_t>(lane);
  e.start = start;
  e.length = length;
  e.hold = hold ? 1 : 0;
  return e;
}

// Worked by hand:
//   lane 0, start 0x10005, not held : s0 += 1, s2 += 0x0005
//   lane 6, start 3, held 0x20004   : s6 += 1, s1 += 3, s0 += 0x0004 (length's low 16 bits)
//   lane 7 and lane -1              : skipped
//   lane 5, start 0xFFFF, held 2    : s5 += 1, s0 += 0xFFFF, s6 += 2
//   lane 5, start 1, length 9       : s5 += 1, s0 += 1 (a length without the hold flag counts not)
// s0 = 1 + 4 + 0xFFFF + 1 = 0x10005, which wraps to 5.
TEST(ChartSumsTest, SumsOfASmallChartWorkedOutByHand) {
  SongTrack track;
  track.events = {Note(0, 0x10005, 7, false), Note(6, 3, 0x20004, true), Note(7, 100, 100, true),
                  Note(-1, 100, 100, true),   Note(5, 0xFFFF, 2, true),  Note(5, 1, 9, false)};
  const std::array<uint16_t, 7> expected = {5, 3, 5, 0, 0, 2, 3};
  EXPECT_EQ(ChartSums(track), expected);
}

TEST(ChartSumsTest, AnEmptyPartSumsToZero) {
  SongTrack track;
  EXPECT_EQ(ChartSums(track), (std::array<uint16_t, 7>{}));
}

TEST(ChartSumsTest, SongSizeIsNotesPlusSecondsModulo65536) {
  const struct {
    int notes;
    int32_t seconds;
    uint16_t size;
  } cases[] = {{12, 4, 16}, {0, 3, 3}, {65530, 9, 3}, {65536, 0, 0}, {70000, 100, 4564}};
  for (const auto& c : cases) EXPECT_EQ(SongSize(c.notes, c.seconds), c.size) << c.notes << " + " << c.seconds;
}

}  // namespace
}  // namespace tam
