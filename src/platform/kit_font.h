#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tam::platform {

// A bitmap font of the graphics kit ("*.fnt"), our own file format:
//
//   offset  size  field
//   0       4     magic "TFNT"
//   4       2     version, 1
//   6       2     height: cell height in pixels (every glyph has this many rows)
//   8       2     ascent: pixels from the cell top to the baseline
//   10      2     first: character code of the first glyph
//   12      2     count: number of glyphs (codes first .. first + count - 1)
//   14      8*n   glyph table: u16 width, i16 advance, u32 offset into the bit data
//   ...     4     size of the bit data in bytes
//   ...     ...   bit data: per glyph `height` rows of (width + 7) / 8 bytes, most significant
//                 bit leftmost; a set bit is drawn in the current colour
//
// All integers are little-endian. Characters outside the table are drawn as nothing and
// advance by the width of the space glyph.
struct KitGlyph {
  uint16_t width = 0;
  int16_t advance = 0;
  uint32_t offset = 0;
};

struct KitFont {
  uint16_t height = 0;
  uint16_t ascent = 0;
  uint16_t first = 0;
  std::vector<KitGlyph> glyphs;
  std::vector<uint8_t> bits;

  const KitGlyph* Glyph(unsigned char code) const;
  bool GlyphPixel(const KitGlyph& glyph, int x, int y) const;
  int TextWidth(std::string_view text) const;
};

std::optional<KitFont> ParseKitFont(std::span<const uint8_t> bytes);
std::optional<KitFont> LoadKitFontFile(const std::string& path);
std::vector<uint8_t> EncodeKitFont(const KitFont& font);

}  // namespace tam::platform
