/*
 * Exercises TextFont on a 640 by 480 surface held by the fixture: which face Fit picks for a width
 * limit, where PrintFitted puts a smaller face, and how wide the letters of a sized face come out.
 * Each test makes its own font, loads a face into it and then measures text or looks for drawn
 * pixels by palette index.
 */
#include "gfx/text_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tam {
namespace {

class TextFontTest : public ::testing::Test {
 protected:
  TextFont MakeFont() {
    return TextFont([this]() -> platform::Surface& { return surface_; },
                    [this]() -> const platform::Palette& { return palette_; });
  }
  // The lowest row with a pixel of colour index `index` at or right of x `from`, or -1.
  int LowestRow(uint8_t index, int from = 0) const {
    for (int y = surface_.Height() - 1; y >= 0; --y)
      for (int x = from; x < surface_.Width(); ++x)
        if (surface_.At(x, y) == index) return y;
    return -1;
  }
  platform::Surface surface_{640, 480};
  // Entries are in blue, green, red order, so text printed in 0x000000FF lands on index 1 and in
  // 0x0000FF00 on index 2, which lets LowestRow tell the two apart.
  platform::Palette palette_ = [] {
    platform::Palette p{};
    p[1] = {0, 0, 255, 0};  // red
    p[2] = {0, 255, 0, 0};  // green
    return p;
  }();
};

TEST_F(TextFontTest, ANameTooWideForTheFaceIsShownWholeInItsCondensedCutThenInSmallerSizes) {
  TextFont font = MakeFont();
  ASSERT_TRUE(font.MakeFont("Verdana Bold", 18, 700));
  ASSERT_EQ(font.FacePixels(0), 24);
  EXPECT_EQ(font.FaceCount(), 10u) << "the face, its condensed cut at 24 pixels, then 23 down to 16";
  const std::string name = "Drunken Sailor";
  const int asked = font.TextWidth(name);
  const struct {
    int max_width;
    bool whole;
    int pixels;  // of the face chosen
    bool condensed;
  } cases[] = {
      {asked, true, 24, false},
      {asked - 1, true, 24, true},
      {asked * 3 / 4, true, 0, true},  // some smaller size
      {asked / 3, false, 16, true},    // the smallest, cut
  };
  for (const auto& c : cases) {
    const FittedText fitted = font.Fit(name, c.max_width);
    EXPECT_EQ(fitted.whole, c.whole) << c.max_width;
    EXPECT_EQ(fitted.face > 0, c.condensed) << c.max_width;
    if (c.pixels) EXPECT_EQ(font.FacePixels(fitted.face), c.pixels) << c.max_width;
    else EXPECT_LT(font.FacePixels(fitted.face), 24) << c.max_width;
    EXPECT_LE(font.Width(fitted), c.max_width) << c.max_width;
    if (c.whole) EXPECT_EQ(fitted.text, name);
    else EXPECT_EQ(fitted.text.substr(fitted.text.size() - 3), "\xE2\x80\xA6");
  }
}

TEST_F(TextFontTest, ASmallerFaceKeepsTheBaselineOfTheFaceAskedFor) {
  TextFont font = MakeFont();
  ASSERT_TRUE(font.MakeFont("Verdana Bold", 18, 700));
  font.BeginText();
  const FittedText big = font.PrintFitted(10, 100, 0x000000FF, "HHH", 300);
  // Sixteen letters in 220 pixels leave under 14 pixels each, which forces a face past the
  // condensed cut at full size (face 1).
  const FittedText small = font.PrintFitted(200, 100, 0x0000FF00, "HHHHHHHHHHHHHHHH", 220);
  font.EndText();
  ASSERT_EQ(big.face, 0u);
  ASSERT_GT(small.face, 1u);
  ASSERT_TRUE(small.whole);
  EXPECT_EQ(LowestRow(2, 200), LowestRow(1)) << "both stand on one line";
}

TEST_F(TextFontTest, ASizedFaceHasTheCellWidthItWasAskedFor) {
  for (int width : {12, 16, 20}) {
    TextFont font = MakeFont();
    ASSERT_TRUE(font.MakeFontSized("Verdana Bold", width, 50, 700));
    // Adding 13, half of 26, rounds the average to the nearest pixel: a total of 325 gives 13, not
    // 12.
    const int average = (font.TextWidth("abcdefghijklmnopqrstuvwxyz") + 13) / 26;
    EXPECT_NEAR(average, width, 1) << width;
  }
}

}  // namespace
}  // namespace tam
