/*
 * Cuts rectangles out of images, either plainly or blended over a base, one pixel at a time. The
 * rectangle may reach outside its images, since reads go through a bounds check.
 */
#include "art/compose.h"

namespace tam::tools::art {
namespace {

Rgba PixelOrClear(const RgbaImage& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return {};
  return image.At(x, y);
}

}  // namespace

RgbaImage ComposeOverCropped(const RgbaImage& base, const RgbaImage& overlay, int x, int y, int w,
                             int h) {
  RgbaImage out(w, h);
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const Rgba b = PixelOrClear(base, x + i, y + j);
      const Rgba o = PixelOrClear(overlay, x + i, y + j);
      const int a = o.a;
      // Blends by the overlay's alpha; the 127 rounds to nearest. For 200 over 100 at alpha 128:
      // (25600 + 12700 + 127) / 255 = 150. At alpha 0 the base colour comes through unchanged.
      auto mix = [a](int over, int under) {
        return static_cast<uint8_t>((over * a + under * (255 - a) + 127) / 255);
      };
      out.At(i, j) = {mix(o.r, b.r), mix(o.g, b.g), mix(o.b, b.b), o.a};
    }
  }
  return out;
}

RgbaImage Crop(const RgbaImage& image, int x, int y, int w, int h) {
  RgbaImage out(w, h);
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) out.At(i, j) = PixelOrClear(image, x + i, y + j);
  }
  return out;
}

}  // namespace tam::tools::art
