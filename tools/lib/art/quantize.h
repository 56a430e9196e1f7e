#pragma once
#include <cstdint>
#include <optional>

#include "art/index_set.h"
#include "art/rgba_image.h"
#include "platform/bitmap.h"

namespace tam::tools::art {

struct QuantizeOptions {
  // Indexes the picture may be drawn with; the transparent key is never used for a visible
  // pixel even when it is listed here.
  IndexSet allowed = AllIndexes();
  // When set, pixels whose alpha is below `alpha_threshold` become exactly this index and
  // every other pixel is drawn opaque. When unset, pixels are composed over black.
  std::optional<uint8_t> transparent_key;
  uint8_t alpha_threshold = 128;
  // Ordered (Bayer 8 x 8) dithering: the largest offset, in 0..255 units, added to all three
  // components before the nearest colour is looked up; 0 turns dithering off.
  int dither_amplitude = 0;
  // Screen position of the picture's top-left pixel, so that pictures drawn over each other
  // share one dither pattern.
  int dither_origin_x = 0;
  int dither_origin_y = 0;
};

// Weighted squared distance between two colours (red and blue weighted by the mean red, a
// cheap approximation of perceived difference).
int ColourDistance(int r1, int g1, int b1, int r2, int g2, int b2);

// Maps every pixel to the nearest allowed palette colour; the result carries `palette`.
// Gives nullopt when no index is left to draw visible pixels with.
std::optional<platform::Bitmap> Quantize(const RgbaImage& image, const platform::Palette& palette,
                                         const QuantizeOptions& options);

}  // namespace tam::tools::art
