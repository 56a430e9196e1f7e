#include "gfx/fit_text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/surface.h"

namespace tam {
namespace {

// Every byte is 5 pixels wide, like a fixed-width font.
int Five(std::string_view text) { return static_cast<int>(text.size()) * 5; }

TEST(FitTextTest, CutsWithAnEllipsisInsideTheField) {
  const struct {
    const char* text;
    int width;
    const char* fitted;
  } cases[] = {
      {"Blue Alley Walk", 75, "Blue Alley Walk"},  // exactly fits
      {"Blue Alley Walk", 74, "Blue Alley..."},    // 13 bytes: 65 pixels, the blank before the dots goes
      {"Blue Alley Walk", 50, "Blue Al..."},
      {"Blue Alley Walk", 15, "..."},
      {"Blue Alley Walk", 14, ""},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    const std::string fitted = FitText(c.text, c.width, Five);
    EXPECT_EQ(fitted, c.fitted) << c.text << " in " << c.width;
    EXPECT_LE(Five(fitted), c.width) << "never past the field";
  }
}

TEST(FitTextTest, NeverCutsInsideAUtf8Character) {
  // "가나다" is three characters of three bytes each.
  const std::string hangul = "\xEA\xB0\x80\xEB\x82\x98\xEB\x8B\xA4";
  EXPECT_EQ(FitText(hangul, 30, Five, "~"), "\xEA\xB0\x80~");
}

TEST(FitTextTest, NeverCutsBetweenALetterAndItsAccent) {
  // "Cafe" + a combining acute accent + "s!": the accent belongs to the "e" before it.
  const std::string text = "Cafe\xCC\x81s!";
  EXPECT_EQ(FitText(text, 35, Five, "~"), "Cafe\xCC\x81~");
  EXPECT_EQ(FitText(text, 34, Five, "~"), "Caf~") << "never the letter without its accent";
}

TEST(FitTextTest, TheFirstFaceThatHoldsTheWholeTextIsChosenAndOnlyTheLastIsCut) {
  // Three faces of 10, 8 and 6 pixels a byte.
  auto width = [](size_t face, std::string_view t) { return static_cast<int>(t.size()) * (10 - 2 * static_cast<int>(face)); };
  const struct {
    int max_width;
    size_t face;
    const char* text;
    bool whole;
  } cases[] = {
      {100, 0, "abcdefghij", true},  // the face asked for
      {99, 1, "abcdefghij", true},   // the narrower face
      {80, 1, "abcdefghij", true},
      {60, 2, "abcdefghij", true},   // the smallest
      {59, 2, "abcdefgh~", false},   // cut in the smallest: 9 bytes, 54 pixels
      {5, 2, "", false},             // not even the ellipsis
  };
  for (const auto& c : cases) {
    const FittedText fitted = FitTextToFaces("abcdefghij", c.max_width, 3, width, "~");
    EXPECT_EQ(fitted.face, c.face) << c.max_width;
    EXPECT_EQ(fitted.text, c.text) << c.max_width;
    EXPECT_EQ(fitted.whole, c.whole) << c.max_width;
    EXPECT_LE(width(fitted.face, fitted.text), c.max_width) << c.max_width;
  }
  const FittedText none = FitTextToFaces("abc", 1, 0, width);
  EXPECT_TRUE(none.whole) << "no faces: nothing to measure, the text as it is";
  EXPECT_EQ(none.text, "abc");
}

// A kit font whose every glyph is a solid block `width` wide, `height` high, `ascent` of it
// above the baseline.
platform::KitFont BlockFont(uint16_t width, uint16_t height, uint16_t ascent) {
  platform::KitFont font;
  font.height = height;
  font.ascent = ascent;
  font.first = 32;
  const size_t row_bytes = (width + 7u) / 8u;
  for (int c = 32; c < 128; ++c) {
    font.glyphs.push_back({width, static_cast<int16_t>(width), static_cast<uint32_t>(font.bits.size())});
    for (int y = 0; y < height; ++y)
      for (size_t b = 0; b < row_bytes; ++b) font.bits.push_back(0xFF);
  }
  return font;
}

TEST(FitTextTest, KitTextInASmallerFontKeepsTheBaselineOfTheFontAskedFor) {
  const platform::KitFont large = BlockFont(8, 10, 8), small = BlockFont(4, 6, 5);
  const platform::KitFont* ladder[] = {&large, &small};
  const struct {
    const char* text;
    int max_width;
    size_t face;
    int first_row, last_row;  // of the drawn pixels
    int left, right;
  } cases[] = {
      {"xx", 20, 0, 10, 19, 42, 58},      // 16 pixels in the large font: rows 10..19, baseline row 18
      {"xxxx", 20, 1, 13, 18, 42, 58},    // 32 pixels large, 16 small: its baseline on row 18 too
      {"xxxxxxxx", 20, 1, 13, 18, 40, 60}, // cut: "xx..." in 20 pixels
  };
  for (const auto& c : cases) {
    platform::Surface dc(100, 40);
    dc.SetColor(0);
    dc.FillRect({0, 0, 100, 40});
    dc.SetColor(1);
    dc.UseFont(&large);
    dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kTop);
    const FittedText fitted = DrawKitTextFitted(dc, ladder, 50, 10, c.text, c.max_width);
    EXPECT_EQ(fitted.face, c.face) << c.text;
    int first = 40, last = -1, left = 100, right = -1;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 100; ++x)
        if (dc.Pixels()[y * 100 + x] == 1) {
          first = std::min(first, y), last = std::max(last, y);
          left = std::min(left, x), right = std::max(right, x + 1);
        }
    EXPECT_EQ(first, c.first_row) << c.text;
    EXPECT_EQ(last, c.last_row) << c.text;
    EXPECT_EQ(left, c.left) << c.text;
    EXPECT_EQ(right, c.right) << c.text;
    EXPECT_LE(right - left, c.max_width) << c.text;
  }
}

}  // namespace
}  // namespace tam
