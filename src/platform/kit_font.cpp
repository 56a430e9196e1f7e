/*
 * Reads, writes and measures the kit's bitmap fonts. Parsing checks the table and every glyph's
 * extent before handing out a font, and the lookups then work on that glyph table and its shared
 * bit data. Encoding writes the same field order back.
 */
#include "platform/kit_font.h"

#include "platform/byte_io.h"

namespace tam::platform {

const KitGlyph* KitFont::Glyph(unsigned char code) const {
  if (code < first || code >= first + glyphs.size()) return nullptr;
  return &glyphs[code - first];
}

// For a glyph 10 pixels wide a row takes 17 / 8 = 2 bytes; pixel (9, 3) is then in byte offset + 3
// x 2 + 1, at shift 7 - 1 = 6.
bool KitFont::GlyphPixel(const KitGlyph& glyph, int x, int y) const {
  const size_t row_bytes = (glyph.width + 7u) / 8u;
  const size_t index = glyph.offset + static_cast<size_t>(y) * row_bytes + static_cast<size_t>(x) / 8;
  if (index >= bits.size()) return false;
  return (bits[index] >> (7 - (x & 7))) & 1;
}

int KitFont::TextWidth(std::string_view text) const {
  const KitGlyph* space = Glyph(' ');
  int width = 0;
  for (unsigned char c : text) {
    const KitGlyph* g = Glyph(c);
    // Without a space glyph in the font, an unknown character adds nothing.
    width += g ? g->advance : (space ? space->advance : 0);
  }
  return width;
}

std::optional<KitFont> ParseKitFont(std::span<const uint8_t> bytes) {
  ByteReader in(bytes);
  auto magic = in.Bytes(4);
  if (!magic || std::string_view(reinterpret_cast<const char*>(magic->data()), 4) != "TFNT")
    return std::nullopt;
  auto version = in.U16();
  auto height = in.U16();
  auto ascent = in.U16();
  auto first = in.U16();
  auto count = in.U16();
  if (!version || *version != 1 || !height || !ascent || !first || !count) return std::nullopt;
  // Keeps every code within one byte: first 32 allows at most 224 glyphs.
  if (*height == 0 || *height > 512 || *first + *count > 256) return std::nullopt;
  KitFont font;
  font.height = *height;
  font.ascent = *ascent;
  font.first = *first;
  for (int i = 0; i < *count; ++i) {
    auto w = in.U16();
    auto adv = in.U16();
    auto off = in.U32();
    if (!w || !adv || !off) return std::nullopt;
    // The cast restores the sign: 0xFFFF becomes an advance of -1.
    font.glyphs.push_back(KitGlyph{*w, static_cast<int16_t>(*adv), *off});
  }
  auto size = in.U32();
  if (!size) return std::nullopt;
  auto data = in.Bytes(*size);
  if (!data) return std::nullopt;
  font.bits.assign(data->begin(), data->end());
  for (const auto& g : font.glyphs) {
    // One past the glyph's last byte: 10 x 16 pixels need offset + 32. Glyphs may share bytes.
    const size_t need = static_cast<size_t>(g.offset) + (g.width + 7u) / 8u * font.height;
    if (g.width > 1024 || need > font.bits.size()) return std::nullopt;
  }
  return font;
}

// An unread file and a malformed one both give nullopt.
std::optional<KitFont> LoadKitFontFile(const std::string& path) {
  auto bytes = ReadWholeFile(path, size_t{16} << 20);
  if (!bytes) return std::nullopt;
  return ParseKitFont(*bytes);
}

std::vector<uint8_t> EncodeKitFont(const KitFont& font) {
  std::vector<uint8_t> out{'T', 'F', 'N', 'T'};
  PutU16(out, 1);
  PutU16(out, font.height);
  PutU16(out, font.ascent);
  PutU16(out, font.first);
  PutU16(out, static_cast<uint16_t>(font.glyphs.size()));
  for (const auto& g : font.glyphs) {
    PutU16(out, g.width);
    PutU16(out, static_cast<uint16_t>(g.advance));
    PutU32(out, g.offset);
  }
  PutU32(out, static_cast<uint32_t>(font.bits.size()));
  out.insert(out.end(), font.bits.begin(), font.bits.end());
  return out;
}

}  // namespace tam::platform
