/*
 * Runs pairs of w and l through TranslateControllerMessage and compares both parts of each result:
 * whether the pair ends the pass, and the optional key message. The rows do not depend on each
 * other, so their order is free.
 */
#include <gtest/gtest.h>

#include "shell/controller_message.h"

namespace tam {
namespace {

TEST(ControllerMessageTest, TranslationTable) {
  const struct {
    uint32_t w, l;
    bool ends_pass;
    bool has_key;
    // A key's scan code stands in the high byte and its character in the low byte: Escape is 0x01
    // and 0x1B. In the last row l shifted right by 16 gives 0x1E, hence 0x1E00.
    uint32_t message;
  } cases[] = {
      {0, 0, false, true, 0},        {11, 99, false, true, 0},       // controller keys: message 0
      {12, 0, true, false, 0},                                         // ends the pass
      {15, 1, false, true, 0x011B},  {15, 2, false, true, 0x1C0D},   // Escape, Enter
      {15, 4, false, true, 0x4B00},  {15, 5, false, true, 0x5000},   // Left, Down
      {15, 6, false, true, 0x4800},  {15, 7, false, true, 0x4D00},   // Up, Right
      {15, 3, true, false, 0},       {15, 11, true, false, 0},
      {15, 8, false, true, 0},       {15, 0x00420000, false, true, 0x4200},  // unchanged parameters
      {128, 0, false, true, 0x3B00}, {137, 0, false, true, 0x4400},  // F1, F10
      {138, 0, false, true, 0x5700}, {139, 0, false, true, 0x5800},  // F11, F12
      {0x41, 0x001E0001, false, true, 0x1E00},                       // any other: scan from l
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "w=" << c.w << " l=" << c.l);
    const platform::PadTranslation t = TranslateControllerMessage(c.w, c.l);
    EXPECT_EQ(t.ends_pass, c.ends_pass);
    // This must stop the test on a mismatch, because the optional is dereferenced below and may be
    // empty.
    ASSERT_EQ(t.key_message.has_value(), c.has_key);
    if (c.has_key) {
      EXPECT_EQ(*t.key_message, c.message);
    }
  }
}

}  // namespace
}  // namespace tam
