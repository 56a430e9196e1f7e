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

TEST(Utf8TextTest, CharactersAreCountedAsTheScreenGivesThemCells) {
  const struct {
    std::string text;
    size_t characters;
  } cases[] = {
      {"", 0},
      {"Short", 5},
      {"김철수님", 4},                        // 12 bytes
      {"夜明けの歌", 5},                      // 15 bytes
      {"😀😀", 2},                            // 4-byte letters
      {"Cafe\xCC\x81", 4},                  // a combining accent joins the letter before it
      {"\xE3\x81\x8B\xE3\x82\x99", 1},   // ka and the voicing mark: ga
      {"\xFF\xFE", 2},                       // malformed bytes: one character each
      {"ab\xE3\x81", 4},                     // a sequence cut short: its bytes one by one
  };
  for (const auto& c : cases) EXPECT_EQ(CountCharacters(c.text), c.characters) << c.text;
}

TEST(Utf8TextTest, ThePreviousCharacterStartsBeforeItsJoiningMarks) {
  const std::string text = "aCafe\xCC\x81\xEA\xB0\x80";  // a C a f é(e + U+0301) 가
  const struct {
    size_t end;
    size_t start;
  } cases[] = {{0, 0}, {1, 0}, {5, 4}, {7, 4}, {10, 7}};
  for (const auto& c : cases) EXPECT_EQ(PreviousCharacterStart(text, c.end), c.start) << c.end;
}

}  // namespace
}  // namespace tam::platform
