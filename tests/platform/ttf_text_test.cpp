/*
 * Checks how a text leads to a font file and how a face's width affects its measurements. The
 * script found in the text, together with weight and width, selects the file; opened fonts are
 * then compared with each other, not with fixed pixel sizes. The named font files must be where
 * the lookup can find them.
 */
#include "platform/ttf_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tam::platform {
namespace {

TEST(TtfTextTest, EachTextIsDrawnWithAFontOfItsScript) {
  const struct {
    const char* text;
    TextScript script;
  } cases[] = {
      {"Blue Alley Walk", TextScript::kLatin},
      {"Caf\xC3\xA9 \xC3\x94l\xC3\xA9", TextScript::kLatin},
      {"푸른 골목길", TextScript::kHangul},
      {"夜明けの街", TextScript::kJapanese},
      {"東京 Night", TextScript::kJapanese},   // ideographs without kana
      {"1 カタカナ", TextScript::kJapanese},
      {"한국 漢字 かな", TextScript::kHangul},  // Hangul wins: Korean texts mix in Hanja
      {"", TextScript::kLatin},
  };
  for (const auto& c : cases) EXPECT_EQ(ScriptOf(c.text), c.script) << c.text;
}

TEST(TtfTextTest, TheFacesAsNamedTheirCondensedCutsAndTheFontsOfHangulAndJapanese) {
  // "Verdana" is answered with the DejaVu faces. Only the Latin rows have condensed files:
  // condensed bold Hangul still gets NanumGothicBold.ttf.
  const struct {
    bool bold;
    TextScript script;
    FaceWidth width;
    const char* file;
  } cases[] = {
      {false, TextScript::kLatin, FaceWidth::kNormal, "DejaVuSans.ttf"},
      {true, TextScript::kLatin, FaceWidth::kNormal, "DejaVuSans-Bold.ttf"},
      {false, TextScript::kLatin, FaceWidth::kCondensed, "DejaVuSansCondensed.ttf"},
      {true, TextScript::kLatin, FaceWidth::kCondensed, "DejaVuSansCondensed-Bold.ttf"},
      {false, TextScript::kHangul, FaceWidth::kNormal, "NanumGothic.ttf"},
      {true, TextScript::kHangul, FaceWidth::kCondensed, "NanumGothicBold.ttf"},
      {false, TextScript::kJapanese, FaceWidth::kNormal, "VL-PGothic-Regular.ttf"},
      {true, TextScript::kJapanese, FaceWidth::kNormal, "VL-PGothic-Regular.ttf"},  // its one weight
  };
  for (const auto& c : cases) {
    const std::string path = TtfFont::FindFontFile("Verdana", c.bold, c.script, c.width);
    // Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole path is compared; an
    // empty path simply fails to match.
    EXPECT_EQ(path.substr(path.rfind('/') + 1), c.file) << path;
  }
}

TEST(TtfTextTest, AFacesWidthPercentNarrowsItsGlyphsAndNotItsHeight) {
  const auto plain = TtfFont::Open("Verdana Bold", 40, true);
  const auto narrow = TtfFont::Open("Verdana Bold", 40, true, FaceWidth::kNormal, 50);
  const auto condensed = TtfFont::Open("Verdana Bold", 40, true, FaceWidth::kCondensed);
  // Stops here if a font did not open, before the pointers are used below.
  ASSERT_TRUE(plain && narrow && condensed);
  const std::string sample = "Blue Alley Walk";
  // Allows a tenth of the expected half for rounding: a plain width of 300 accepts 135 to 165.
  EXPECT_NEAR(narrow->TextWidth(sample), plain->TextWidth(sample) / 2, plain->TextWidth(sample) / 20);
  EXPECT_LT(condensed->TextWidth(sample), plain->TextWidth(sample));
  EXPECT_EQ(narrow->LineHeight(), plain->LineHeight());
  EXPECT_EQ(narrow->Ascent(sample), plain->Ascent(sample));
}

}  // namespace
}  // namespace tam::platform
