/*
 * Renders DejaVu faces into fixed-height bitmap fonts and checks the pixels, the metrics, the
 * encoded form and the text list that describes such fonts. The render tests ask for a cell height
 * and either a pixel size or 0 for an automatic one, then measure the ink through two small
 * helpers. Size fitting is proved by comparison: the same glyphs in a tight cell and in one three
 * times as high. The list tests parse text held in memory and need no font files.
 */
#include "font/kit_font_render.h"

#include <gtest/gtest.h>

#include "platform/kit_font.h"

namespace tam::tools {
namespace {

const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Sums GlyphPixel over the glyph's width and the full cell height, so a blank glyph gives 0. The
// character must be one the font covers, because the glyph pointer is dereferenced directly.
int InkCount(const platform::KitFont& font, char c) {
  // Where char is signed, a code above 0x7F would turn negative; the cast keeps the lookup value
  // between 0 and 255.
  const platform::KitGlyph* g = font.Glyph(static_cast<unsigned char>(c));
  int count = 0;
  for (int y = 0; y < font.height; ++y) {
    for (int x = 0; x < g->width; ++x) count += font.GlyphPixel(*g, x, y);
  }
  return count;
}

// Rows (from the cell top) that hold ink of the glyph.
std::pair<int, int> InkRows(const platform::KitFont& font, char c) {
  const platform::KitGlyph* g = font.Glyph(static_cast<unsigned char>(c));
  // Start values outside the cell let the first inked pixel set both ends. A glyph without ink
  // returns {height, -1}, for example {8, -1}.
  int top = font.height;
  int bottom = -1;
  for (int y = 0; y < font.height; ++y) {
    for (int x = 0; x < g->width; ++x) {
      if (font.GlyphPixel(*g, x, y)) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  return {top, bottom};
}

TEST(KitFontRenderTest, EncodedFontParsesBackWhole) {
  auto rendered = RenderKitFont({"EngOnly8.fnt", kSans, 8, 0, CellFit::kAllGlyphs});
  ASSERT_TRUE(rendered) << rendered.Error();
  const platform::KitFont& font = rendered->font;
  auto parsed = platform::ParseKitFont(platform::EncodeKitFont(font));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->height, 8);
  EXPECT_EQ(parsed->ascent, font.ascent);
  EXPECT_EQ(parsed->first, kKitFontFirst);
  // A wrong count has to stop the test here, because the loop below indexes the parsed glyphs.
  ASSERT_EQ(parsed->glyphs.size(), static_cast<size_t>(kKitFontLast - kKitFontFirst + 1));
  for (size_t i = 0; i < font.glyphs.size(); ++i) {
    EXPECT_EQ(parsed->glyphs[i].width, font.glyphs[i].width);
    EXPECT_EQ(parsed->glyphs[i].advance, font.glyphs[i].advance);
    EXPECT_EQ(parsed->glyphs[i].offset, font.glyphs[i].offset);
  }
  EXPECT_EQ(parsed->bits, font.bits);
}

TEST(KitFontRenderTest, GlyphsHaveInkAndSensibleMetrics) {
  for (int cell : {8, 20, 40}) {
    auto rendered = RenderKitFont({"f.fnt", kSansBold, cell, 0, CellFit::kAllGlyphs});
    ASSERT_TRUE(rendered) << rendered.Error();
    const platform::KitFont& font = rendered->font;
    SCOPED_TRACE(cell);
    EXPECT_EQ(font.height, cell);
    // Integer division sets the bounds: a cell of 8 admits an ascent of 5 to 7, a cell of 40 one
    // of 21 to 39.
    EXPECT_GT(font.ascent, cell / 2);
    EXPECT_LT(font.ascent, cell);
    // A space must stay blank yet have a positive advance, or words would run together.
    EXPECT_EQ(InkCount(font, ' '), 0);
    EXPECT_GT(font.Glyph(' ')->advance, 0);
    for (char c : std::string("AZaz09gW!?")) EXPECT_GT(InkCount(font, c), 2) << c;
    EXPECT_GT(font.Glyph('W')->advance, font.Glyph('i')->advance);
    // Capitals stand on the baseline; descenders go below it.
    EXPECT_EQ(InkRows(font, 'H').second, font.ascent - 1);
    // The ascent counts the rows above the baseline. With an ascent of 6, a capital ends in row 5
    // and the tail of the g reaches row 6 or lower.
    EXPECT_GE(InkRows(font, 'g').second, font.ascent);
    EXPECT_GT(InkRows(font, 'H').first, 0) << "room above capitals for accents and brackets";
  }
}

// Glyphs rendered at a pixel size into a cell of `cell` rows lose nothing when their ink count
// equals that of the same size in a cell with room to spare.
int GlyphsCut(int cell, int pixel_size) {
  auto tight = RenderKitFont({"f.fnt", kSans, cell, pixel_size, CellFit::kAllGlyphs});
  // The pixel size stays the same, so the two fonts differ only in room, such as 8 rows against
  // 24.
  auto roomy = RenderKitFont({"f.fnt", kSans, cell * 3, pixel_size, CellFit::kAllGlyphs});
  // An ASSERT macro returns without a value, so it would not compile in a function that returns
  // int.
  EXPECT_TRUE(tight && roomy);
  int cut = 0;
  for (int c = kKitFontFirst; c <= kKitFontLast; ++c) {
    // The comparison adds 1 for a glyph whose ink differs, so the result counts damaged glyphs,
    // not lost pixels.
    cut += InkCount(tight->font, static_cast<char>(c)) != InkCount(roomy->font, static_cast<char>(c));
  }
  return cut;
}

TEST(KitFontRenderTest, AutomaticSizeIsTheLargestThatFits) {
  for (int cell : {8, 20}) {
    auto fitted = RenderKitFont({"f.fnt", kSans, cell, 0, CellFit::kAllGlyphs});
    ASSERT_TRUE(fitted);
    EXPECT_EQ(GlyphsCut(cell, fitted->pixel_size), 0) << cell;
    // Together with the zero above this pins the maximum: the chosen size cuts nothing, and one
    // pixel more cuts at least one glyph.
    EXPECT_GT(GlyphsCut(cell, fitted->pixel_size + 1), 0) << cell;
    // Fitting only letters and digits allows a size at least as large.
    auto alnum = RenderKitFont({"f.fnt", kSans, cell, 0, CellFit::kLettersAndDigits});
    ASSERT_TRUE(alnum);
    EXPECT_GE(alnum->pixel_size, fitted->pixel_size);
  }
}

TEST(KitFontRenderTest, MissingFontFileFails) {
  auto rendered = RenderKitFont({"f.fnt", "/nonexistent/font.ttf", 8, 0, CellFit::kAllGlyphs});
  ASSERT_FALSE(rendered);
  EXPECT_NE(rendered.Error().find("/nonexistent/font.ttf"), std::string::npos);
}

TEST(KitFontListTest, ParsesFontLines) {
  auto entries = ParseKitFontList(
      "# fonts\n"
      "font EngOnly8.fnt face=/f/a.ttf cell=8 fit=alnum\n"
      "\n"
      "font EngOnly20.fnt face=/f/b.ttf cell=20 size=19 hinting=auto  # fixed size\n",
      "fonts.txt");
  ASSERT_TRUE(entries) << entries.Error();
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].name, "EngOnly8.fnt");
  EXPECT_EQ((*entries)[0].face_path, "/f/a.ttf");
  EXPECT_EQ((*entries)[0].cell_height, 8);
  // The first line leaves out size and hinting and gets 0, the request for an automatic size, and
  // native hinting. The second leaves out fit and gets all glyphs.
  EXPECT_EQ((*entries)[0].pixel_size, 0);
  EXPECT_EQ((*entries)[0].fit, CellFit::kLettersAndDigits);
  EXPECT_EQ((*entries)[0].hinting, Hinting::kNative);
  EXPECT_EQ((*entries)[1].pixel_size, 19);
  EXPECT_EQ((*entries)[1].fit, CellFit::kAllGlyphs);
  EXPECT_EQ((*entries)[1].hinting, Hinting::kAuto);
}

TEST(KitFontListTest, RejectsMalformedLines) {
  struct Case {
    const char* text;
    const char* error_part;
  };
  const Case cases[] = {
      {"", "no fonts"},
      {"fonts a.fnt face=x cell=8\n", "fonts.txt:1: expected 'font'"},
      {"font face=x cell=8\n", "needs an output file name"},
      {"font a.fnt cell=8\n", "needs face=PATH"},
      {"font a.fnt face=x\n", "needs cell=PIXELS"},
      {"font a.fnt face=x cell=2\n", "cell must be"},
      {"font a.fnt face=x cell=8 size=big\n", "size must be"},
      {"font a.fnt face=x cell=8 fit=some\n", "fit must be"},
      {"font a.fnt face=x cell=8 hinting=light\n", "hinting must be"},
      {"font a.fnt face=x cell=8 colour=red\n", "unknown key 'colour'"},
      {"font a.fnt face=x cell=8 bold\n", "expected key=value"},
      {"font a.fnt face=x cell=8\n\nfont a.fnt face=y cell=9\n", "fonts.txt:3: font a.fnt is listed twice"},
  };
  for (const auto& c : cases) {
    auto entries = ParseKitFontList(c.text, "fonts.txt");
    ASSERT_FALSE(entries) << c.text;
    EXPECT_NE(entries.Error().find(c.error_part), std::string::npos) << entries.Error();
  }
}

}  // namespace
}  // namespace tam::tools
