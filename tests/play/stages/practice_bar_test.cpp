/*
 * Checks the texts of the practice board and the decoding of its key messages, both through tables
 * of cases. The first test varies one plain transport state and compares the resulting texts
 * window by window. The second gives raw key messages to two lookups, which have to agree on the
 * messages that are no practice key.
 */
#include "play/stages/practice_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tam {
namespace {

TEST(PracticeBarTest, TheBoardsWindowsSayTheTransportsState) {
  PracticeShown plain;
  plain.practice = true;
  plain.bar = 7;
  // Fields not set here keep the plain state's values; the marked start below has no loop_last,
  // which shows as "3 -".
  PracticeShown looped = plain;
  looped.speed_percent = 75;
  looped.loop_first = 3;
  looped.loop_last = 4;
  looped.end_edge_chosen = true;
  // The values are the pass number, the total and the count reached: {2, 8, 5} shows as "#2  5/8".
  // For {1, 8, 7} the share is 87.5 %, shown as 87: cut, not rounded.
  looped.pass = {2, 8, 5};
  looped.last_pass = LoopPass{1, 8, 7};
  looped.wait = PracticeShown::Wait::kWaiting;
  PracticeShown marking = plain;
  marking.loop_first = 3;
  marking.wait = PracticeShown::Wait::kOff;
  struct Case {
    const char* name;
    PracticeShown shown;
    PracticeTexts texts;
  };
  const std::vector<Case> cases = {
      {"a chart's practice at full speed", plain, {"7", "100 %", "OFF", "START", "-", "-"}},
      {"a loop in its second pass while the music waits", looped, {"7", "75 %", "3 - 4", "END", "#2  5/8   LAST 87%", "WAITING"}},
      {"a start marked, no end yet", marking, {"7", "100 %", "3 -", "START", "-", "OFF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PracticeTexts texts = PracticeBoardTexts(c.shown);
    EXPECT_EQ(texts.bar, c.texts.bar);
    EXPECT_EQ(texts.speed, c.texts.speed);
    EXPECT_EQ(texts.loop, c.texts.loop);
    EXPECT_EQ(texts.edge, c.texts.edge);
    EXPECT_EQ(texts.pass, c.texts.pass);
    EXPECT_EQ(texts.wait, c.texts.wait);
  }
}

TEST(PracticeBarTest, TheTransportsKeysAreTheirMessagesWhateverTheCharacter) {
  // The high byte of a message names the key, the low byte its character: 0x1970 and 0x1950 carry
  // p and P on one key, and both pause. A message that is no practice key gives kNone and code 0.
  const struct {
    uint32_t message;
    PracticeKey key;
    int virtual_code;
  } cases[] = {
      {0x4500, PracticeKey::kPause, 0x13},       {0x1970, PracticeKey::kPause, 'P'},
      {0x1950, PracticeKey::kPause, 'P'},        {0x4100, PracticeKey::kSlower, 0x76},
      {0x4200, PracticeKey::kFaster, 0x77},      {0x4300, PracticeKey::kLoopStart, 0x78},
      {0x4400, PracticeKey::kLoopEnd, 0x79},     {0x5700, PracticeKey::kLoopOff, 0x7A},
      {0x0F09, PracticeKey::kOtherEdge, 0x09},   {0x4900, PracticeKey::kEdgeEarlier, 0x21},
      {0x5100, PracticeKey::kEdgeLater, 0x22},   {0x3E00, PracticeKey::kWait, 0x73},
      {0x3920, PracticeKey::kNone, 0},           {0x011B, PracticeKey::kNone, 0},
      {0x4800, PracticeKey::kNone, 0},           {0x3C00, PracticeKey::kNone, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PracticeKeyOf(c.message), c.key) << std::hex << c.message;
    EXPECT_EQ(PracticeKeyVirtualCode(c.message), c.virtual_code) << std::hex << c.message;
  }
}

}  // namespace
}  // namespace tam
