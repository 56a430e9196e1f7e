/*
 * Checks drawing on a Surface by painting small shapes and reading the pixels back as digit
 * strings, so an expected picture can be read straight from the test. Sample supplies the bitmap
 * and Row does the reading. Text is placed with a font built in memory by BlockFont, which also
 * serves the test that encodes a font, parses it again and damages it. The last test covers
 * palette scaling and the search for the nearest colour.
 */
#include <gtest/gtest.h>

#include "platform/kit_font.h"
#include "platform/surface.h"

namespace tam::platform {
namespace {

// A 3 x 2 bitmap: 7 is the transparent key.
Bitmap Sample() {
  // Rows are stored one after the other: 1 7 2 on top, 7 3 7 below.
  Bitmap b(3, 2);
  const uint8_t pixels[] = {1, 7, 2, 7, 3, 7};
  std::copy(std::begin(pixels), std::end(pixels), b.pixels.begin());
  return b;
}

// Reads columns from up to but not including to. One character per pixel works only for colours 0
// to 9.
std::string Row(const Surface& s, int y, int from, int to) {
  std::string out;
  for (int x = from; x < to; ++x) out += static_cast<char>('0' + s.At(x, y));
  return out;
}

TEST(SurfaceTest, TransparentBlitsShowTheBackgroundInEveryForm) {
  const Bitmap b = Sample();
  const RleBitmap rle = MakeRleBitmap(b, 7);
  for (int form = 0; form < 2; ++form) {
    SCOPED_TRACE(form == 0 ? "plain" : "run-length");
    Surface s(8, 4);
    s.SetColor(5);
    s.FillRect({0, 0, 8, 4});
    if (form == 0) s.PutBitmapTransparent(b, 2, 1, 7);
    else s.PutRle(rle, 2, 1);
    // The bitmap's top row covers columns 2 to 4. Its middle pixel is the key 7, so the 5 painted
    // before shows through between 1 and 2.
    EXPECT_EQ(Row(s, 1, 0, 8), "55152555");
    EXPECT_EQ(Row(s, 2, 0, 8), "55535555");
    EXPECT_EQ(Row(s, 0, 0, 8), "55555555");
  }
}

TEST(SurfaceTest, BlitsClipToTheClipRectangle) {
  const Bitmap b = Sample();
  const RleBitmap rle = MakeRleBitmap(b, 7);
  for (int form = 0; form < 3; ++form) {
    SCOPED_TRACE(form);
    Surface s(4, 3);
    // Right and bottom are exclusive: columns 1 and 2, rows 0 and 1.
    s.SetClip({1, 0, 3, 2});
    if (form == 0) s.PutBitmap(b, 0, -1);
    else if (form == 1) s.PutBitmapTransparent(b, 0, -1, 7);
    else s.PutRle(rle, 0, -1);
    // Only columns 1..2 of row 0 may change: the bitmap's second row (7 3 7) lands there.
    EXPECT_EQ(Row(s, 0, 0, 4), form == 0 ? "0370" : "0300");
    // Row 1 is inside the clip but stays empty, because a two-row bitmap placed at -1 ends at row
    // 0.
    EXPECT_EQ(Row(s, 1, 0, 4), "0000");
  }
  Surface s(4, 3);
  s.PutBitmap(b, 3, 2);  // partly off the surface at the bottom right
  EXPECT_EQ(s.At(3, 2), 1);
  s.PutBitmap(b, -10, -10);  // wholly off: nothing happens
}

TEST(SurfaceTest, SectionsAndOutlinesWithAPen) {
  Surface s(6, 6);
  Bitmap b = Sample();
  s.PutBitmapSection(b, {1, 0, 3, 1}, 4, 5);
  // The section takes columns 1 and 2 of the top row, the pixels 7 and 2. Here 7 is copied like
  // any other colour, since this call has no key.
  EXPECT_EQ(Row(s, 5, 3, 6), "072");
  s.SetColor(9);
  s.SetPenSize(2, 2);
  // The pen thickens the outline inwards: with edges 0 to 5 it fills rows and columns 0, 1, 3 and
  // 4, leaving only the pixel at (2, 2) open and column 5 untouched.
  s.FrameRect({0, 0, 5, 5});
  EXPECT_EQ(Row(s, 0, 0, 6), "999990");
  EXPECT_EQ(Row(s, 1, 0, 6), "999990");
  EXPECT_EQ(Row(s, 2, 0, 6), "990990");
  EXPECT_EQ(Row(s, 4, 0, 6), "999990");
}

// A font of 2-pixel-wide glyphs, 3 rows high, ascent 2: every glyph is a full block.
KitFont BlockFont() {
  KitFont f;
  f.height = 3;
  f.ascent = 2;
  f.first = 32;
  for (int c = 32; c < 127; ++c) {
    // Each glyph's offset is the size of the bits so far, so it must be taken before its three
    // rows are added: 0, 3, 6 and so on.
    f.glyphs.push_back(KitGlyph{2, 3, static_cast<uint32_t>(f.bits.size())});
    // 0xC0 sets the two highest bits, the two leftmost pixels of a row.
    for (int row = 0; row < 3; ++row) f.bits.push_back(c == ' ' ? 0 : 0xC0);
  }
  return f;
}

TEST(SurfaceTest, TextJustification) {
  const KitFont font = BlockFont();
  ASSERT_EQ(font.TextWidth("AB"), 6);
  // The text box is 6 wide and 3 high with its baseline 2 below the top. Centring moves it left by
  // 3, or up by 1 as 3 / 2 rounds down; right-justifying moves it left by 6.
  const struct {
    HorizontalJustify h;
    VerticalJustify v;
    int left, top;  // where the text box lands for the point (10, 10)
  } cases[] = {
      {HorizontalJustify::kLeft, VerticalJustify::kTop, 10, 10},
      {HorizontalJustify::kCenter, VerticalJustify::kTop, 7, 10},
      {HorizontalJustify::kRight, VerticalJustify::kTop, 4, 10},
      {HorizontalJustify::kCenter, VerticalJustify::kBottom, 7, 7},
      {HorizontalJustify::kLeft, VerticalJustify::kBaseline, 10, 8},
      {HorizontalJustify::kLeft, VerticalJustify::kCenter, 10, 9},
  };
  for (const auto& c : cases) {
    Surface s(20, 20);
    s.UseFont(&font);
    s.SetColor(4);
    s.SetTextJustify(c.h, c.v);
    s.DrawText(10, 10, "AB");
    // Beyond every coordinate of the surface, so text that paints nothing leaves 99 and fails both
    // checks.
    int left = 99, top = 99;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x)
        if (s.At(x, y) == 4) {
          left = std::min(left, x);
          top = std::min(top, y);
        }
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(top, c.top);
  }
}

TEST(KitFontTest, RoundTripsAndRejectsDamage) {
  const KitFont font = BlockFont();
  const std::vector<uint8_t> bytes = EncodeKitFont(font);
  auto parsed = ParseKitFont(bytes);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->glyphs.size(), font.glyphs.size());
  EXPECT_EQ(parsed->bits, font.bits);
  for (size_t cut : {size_t{0}, size_t{5}, size_t{20}, bytes.size() - 1}) {
    std::vector<uint8_t> shorter(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    EXPECT_FALSE(ParseKitFont(shorter)) << "cut at " << cut;
  }
  std::vector<uint8_t> bad_offset = bytes;
  // The 95 glyphs have 285 bytes of bits between them.
  bad_offset[14 + 7] = 0x7F;  // first glyph's bit offset far beyond the data
  EXPECT_FALSE(ParseKitFont(bad_offset));
}

TEST(PaletteTest, ScalingAndNearestColour) {
  Palette p{};
  // The initialiser order is blue, green, red, so this is a red of 200; NearestPaletteIndex takes
  // red first.
  p[1] = {0, 0, 200};
  p[2] = {255, 255, 255};
  const Palette half = ScalePalette(p, 128);
  EXPECT_EQ(half[1].red, 200 * 128 / 255);
  EXPECT_EQ(half[2].blue, 128);
  EXPECT_EQ(ScalePalette(p, 0)[2].green, 0);
  EXPECT_EQ(NearestPaletteIndex(p, 190, 10, 0), 1);
  EXPECT_EQ(NearestPaletteIndex(p, 250, 250, 250), 2);
  // Index 0 and every entry from 3 on are equally black. The last argument starts the search at 1,
  // and the tie goes to the lowest index.
  EXPECT_EQ(NearestPaletteIndex(p, 0, 0, 0, 1), 3) << "index 0 excluded, the first black is 3";
}

}  // namespace
}  // namespace tam::platform
