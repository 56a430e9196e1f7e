#include "art_set.h"

namespace tam::tools::artgen {

// pal0.bmp carries the master palette in its colour table; the picture shows every entry as a
// swatch (16 x 16 swatches of 8 x 8 pixels, index = row * 16 + column) so it is easy to inspect.
bool MakePaletteArt(ArtSet& set) {
  constexpr int kSwatch = 8;
  platform::Bitmap bitmap(16 * kSwatch, 16 * kSwatch);
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      bitmap.Row(y)[x] = static_cast<uint8_t>((y / kSwatch) * 16 + x / kSwatch);
    }
  }
  set.AddBitmap("pal0.bmp", std::move(bitmap));
  return true;
}

}  // namespace tam::tools::artgen
