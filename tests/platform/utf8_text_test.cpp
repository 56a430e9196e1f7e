#include "platform/utf8_text.h"

#include <gtest/gtest.h>

namespace tam::platform {
namespace {

TEST(Utf8TextTest, FitToFieldCutsAtACharacterBoundaryAndAtTheFirstNul) {
  const struct {
    std::string text;
    size_t max;
    std::string fitted;
  } cases[] = {
      {"short", 11, "short"},
      {"abcdefghijklmnop", 11, "abcdefghijk"},
      {"김철수님", 11, "김철수"},             // 3-byte letters: the fourth would end at byte 12
      {"abcdefghij한", 11, "abcdefghij"},     // a letter across the limit goes whole
      {"abcdefghiéx", 10, "abcdefghi"},       // a 2-byte letter across the limit
      {"abcdefghié", 11, "abcdefghié"},       // exactly 11 bytes
      {std::string("ab\0cd", 5), 11, "ab"},   // plain text ends at its first NUL
      {"😀😀😀", 11, "😀😀"},                  // 4-byte letters
  };
  for (const auto& c : cases) EXPECT_EQ(FitToField(c.text, c.max), c.fitted) << c.text;
}

}  // namespace
}  // namespace tam::platform
