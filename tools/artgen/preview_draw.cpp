/*
 * Copies and fills palette indexes on 8-bit bitmaps, pixel by pixel. Both functions take the clip
 * by value and first cut its right and bottom to the destination's size, so the default 640 by 480
 * clip also suits a smaller picture.
 */
#include "preview_draw.h"

#include <algorithm>

namespace tam::tools::artgen {

void Blit(platform::Bitmap& dst, const platform::Bitmap& src, int x, int y, std::optional<uint8_t> key, Clip clip) {
  clip.right = std::min(clip.right, dst.width);
  clip.bottom = std::min(clip.bottom, dst.height);
  for (int j = 0; j < src.height; ++j) {
    for (int i = 0; i < src.width; ++i) {
      const int dx = x + i, dy = y + j;
      if (dx < clip.left || dy < clip.top || dx >= clip.right || dy >= clip.bottom) continue;
      const uint8_t v = src.At(i, j);
      if (key && v == *key) continue;
      dst.Row(dy)[dx] = v;
    }
  }
}

void FillRect(platform::Bitmap& dst, int left, int top, int right, int bottom, uint8_t colour, Clip clip) {
  clip.right = std::min(clip.right, dst.width);
  clip.bottom = std::min(clip.bottom, dst.height);
  // The 0 keeps the loops on the bitmap when the clip starts at a negative coordinate; an inverted
  // range fills nothing.
  for (int y = std::max({top, clip.top, 0}); y < std::min(bottom, clip.bottom); ++y)
    for (int x = std::max({left, clip.left, 0}); x < std::min(right, clip.right); ++x) dst.Row(y)[x] = colour;
}

}  // namespace tam::tools::artgen
