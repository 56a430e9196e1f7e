// Feeds arbitrary bytes to the kit font reader. Besides the sanitizers' checks it aborts when a
// font it accepts breaks its promises (every glyph's rows inside the bit data) or does not read
// back the same after our own writer has written it; it draws every glyph as the kit does.
#include <cstdint>

#include "fuzz_support.h"
#include "platform/kit_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tam::fuzz::Require;
  using tam::platform::KitFont;
  const auto font = tam::platform::ParseKitFont({data, size});
  if (!font) return 0;
  Require(font->height > 0 && font->first + font->glyphs.size() <= 256);
  const auto again = tam::platform::ParseKitFont(tam::platform::EncodeKitFont(*font));
  Require(again && again->height == font->height && again->ascent == font->ascent &&
          again->first == font->first && again->bits == font->bits &&
          again->glyphs.size() == font->glyphs.size());
  for (size_t i = 0; i < font->glyphs.size(); ++i) {
    const auto& a = font->glyphs[i];
    const auto& b = again->glyphs[i];
    Require(a.width == b.width && a.advance == b.advance && a.offset == b.offset);
  }
  // Every character, and the pixels of the glyphs (up to a budget, so that a run stays quick).
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  (void)font->TextWidth(all);
  long budget = 1 << 16;
  for (int c = 0; c < 256 && budget > 0; ++c) {
    const tam::platform::KitGlyph* glyph = font->Glyph(static_cast<unsigned char>(c));
    if (!glyph) continue;
    for (int y = 0; y < font->height && budget > 0; ++y)
      for (int x = 0; x < glyph->width && budget > 0; ++x, --budget) (void)font->GlyphPixel(*glyph, x, y);
  }
  return 0;
}
