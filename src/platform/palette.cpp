/*
 * Works on 256-entry colour tables with plain integer arithmetic: one function returns a dimmed
 * copy, the other searches from a given index for the nearest colour, and neither changes the
 * palette it is given.
 */
#include "platform/palette.h"

#include <cstddef>

namespace tam::platform {

Palette ScalePalette(const Palette& source, int intensity) {
  if (intensity < 0) intensity = 0;
  if (intensity > 255) intensity = 255;
  Palette out{};
  for (std::size_t i = 0; i < source.size(); ++i) {
    // The product is formed as an int before the division, so 200 at intensity 128 gives 25600 /
    // 255 = 100, and intensity 255 gives the source back exactly.
    out[i].blue = static_cast<uint8_t>(source[i].blue * intensity / 255);
    out[i].green = static_cast<uint8_t>(source[i].green * intensity / 255);
    out[i].red = static_cast<uint8_t>(source[i].red * intensity / 255);
    out[i].flags = source[i].flags;
  }
  return out;
}

uint8_t NearestPaletteIndex(const Palette& palette, uint8_t red, uint8_t green, uint8_t blue,
                            int first) {
  int best = first;
  // Negative means nothing has been measured yet, so the entry at `first` is taken whatever its
  // distance.
  long best_distance = -1;
  for (int i = first; i < 256; ++i) {
    const long dr = palette[i].red - red;
    const long dg = palette[i].green - green;
    const long db = palette[i].blue - blue;
    const long distance = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
      if (distance == 0) break;
    }
  }
  return static_cast<uint8_t>(best);
}

}  // namespace tam::platform
