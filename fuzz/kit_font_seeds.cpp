// Writes the seed corpus of kit_font_fuzz: fonts of our own writer, from one glyph to a full
// printable set with glyphs that share their bits.
// Usage: kit_font_seeds <folder>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "platform/kit_font.h"

namespace {

using tam::platform::KitFont;
using tam::platform::KitGlyph;

// `count` glyphs from `first`, glyph i being (i % 9) pixels wide with a diagonal drawn in it.
KitFont Font(uint16_t first, uint16_t count, uint16_t height, bool shared) {
  KitFont font;
  font.height = height;
  font.ascent = static_cast<uint16_t>(height - height / 4);
  font.first = first;
  for (uint16_t i = 0; i < count; ++i) {
    const uint16_t width = static_cast<uint16_t>(i % 9);
    const size_t row_bytes = (width + 7u) / 8u;
    KitGlyph glyph{width, static_cast<int16_t>(width + 1), static_cast<uint32_t>(font.bits.size())};
    if (shared && i > 0) glyph.offset = font.glyphs.back().offset;
    if (!shared || i == 0) {
      for (uint16_t y = 0; y < height; ++y)
        for (size_t b = 0; b < row_bytes; ++b)
          font.bits.push_back(static_cast<uint8_t>(width ? 0x80u >> ((y + b) % 8) : 0));
    }
    if (shared) glyph.width = font.glyphs.empty() ? width : font.glyphs.front().width;
    font.glyphs.push_back(glyph);
  }
  return font;
}

}  // namespace

int main(int argc, char** argv) {
  return tam::fuzz::WriteSeeds(argc, argv,
                               {
                                   {"one.fnt", EncodeKitFont(Font('A', 1, 8, false))},
                                   {"printable.fnt", EncodeKitFont(Font(' ', 95, 12, false))},
                                   {"shared.fnt", EncodeKitFont(Font(0, 40, 5, true))},
                                   {"tall.fnt", EncodeKitFont(Font('0', 10, 40, false))},
                               });
}
