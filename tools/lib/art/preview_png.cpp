/*
 * Expands palette bitmaps to full-colour images and writes images as PNG files by way of a cairo
 * canvas.
 */
#include "art/preview_png.h"

#include "art/canvas.h"

namespace tam::tools::art {

RgbaImage BitmapToImage(const platform::Bitmap& bitmap) {
  RgbaImage image(bitmap.width, bitmap.height);
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      // Alpha is fixed at 255, so a transparent key index shows up as its plain palette colour.
      const auto& e = bitmap.palette[bitmap.At(x, y)];
      image.At(x, y) = {e.red, e.green, e.blue, 255};
    }
  }
  return image;
}

bool WritePng(const std::string& path, const RgbaImage& image) {
  Canvas canvas = CanvasFromImage(image);
  if (!canvas.Ok()) return false;
  return cairo_surface_write_to_png(canvas.Surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace tam::tools::art
