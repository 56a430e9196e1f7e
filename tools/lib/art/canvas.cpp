/*
 * Wraps a cairo image surface and its context, and converts between cairo's pixels and straight
 * RGBA images. Drawing goes through the context, while ToImage and CanvasFromImage access the
 * surface's memory directly and so must synchronise with cairo around it. Errors are not thrown:
 * cairo records them in the surface or context, where Ok and Error find them later.
 */
#include "art/canvas.h"

namespace tam::tools::art {

// cr_ is made from surface_, so surface_ must stay declared before it in the class: members are
// initialised in order of declaration.
Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_.get())) {}

bool Canvas::Ok() const {
  return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS &&
         cairo_status(cr_.get()) == CAIRO_STATUS_SUCCESS;
}

std::string Canvas::Error() const {
  if (auto s = cairo_surface_status(surface_.get()); s != CAIRO_STATUS_SUCCESS) {
    return cairo_status_to_string(s);
  }
  if (auto s = cairo_status(cr_.get()); s != CAIRO_STATUS_SUCCESS) return cairo_status_to_string(s);
  return {};
}

void Canvas::Clear() {
  cairo_t* cr = cr_.get();
  cairo_save(cr);
  // The CLEAR operator erases what is there; painting a transparent colour with the default
  // operator would change nothing. The save and restore bring the caller's operator back.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_restore(cr);
}

void Canvas::Draw(const Canvas& other, double x, double y, double opacity) {
  cairo_t* cr = cr_.get();
  cairo_save(cr);
  cairo_set_source_surface(cr, other.Surface(), x, y);
  // cairo_paint ignores the path but respects the clip and the current transform, so (x, y) is in
  // the caller's coordinates.
  cairo_paint_with_alpha(cr, opacity);
  cairo_restore(cr);
}

RgbaImage Canvas::ToImage() const {
  RgbaImage image(width_, height_);
  // A canvas in error still gives an image of the full size, without any pixels copied.
  if (!Ok()) return image;
  // Finishes pending drawing before the memory is read directly.
  cairo_surface_flush(surface_.get());
  const unsigned char* data = cairo_image_surface_get_data(surface_.get());
  const int stride = cairo_image_surface_get_stride(surface_.get());
  for (int y = 0; y < height_; ++y) {
    // The stride is in bytes, so the row is found on the byte pointer before the cast. Each pixel
    // is a native 32-bit value with alpha in the top byte.
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width_; ++x) {
      const uint32_t p = row[x];
      const int a = static_cast<int>(p >> 24);
      Rgba& out = image.At(x, y);
      out.a = static_cast<uint8_t>(a);
      // Avoids dividing by zero; a fully transparent pixel has no colour to recover.
      if (a == 0) continue;
      // Undo the premultiplication, rounding to nearest.
      out.r = static_cast<uint8_t>((((p >> 16) & 0xFF) * 255 + a / 2) / a);
      // With a = 128 and a stored 64: (64 * 255 + 64) / 128 = 128. A stored component is at most
      // a, so the result stays within 255.
      out.g = static_cast<uint8_t>((((p >> 8) & 0xFF) * 255 + a / 2) / a);
      out.b = static_cast<uint8_t>(((p & 0xFF) * 255 + a / 2) / a);
    }
  }
  return image;
}

Canvas CanvasFromImage(const RgbaImage& image) {
  Canvas canvas(image.width, image.height);
  if (!canvas.Ok()) return canvas;
  cairo_surface_flush(canvas.Surface());
  unsigned char* data = cairo_image_surface_get_data(canvas.Surface());
  const int stride = cairo_image_surface_get_stride(canvas.Surface());
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < image.width; ++x) {
      const Rgba& p = image.At(x, y);
      // Premultiplies, rounding down, which keeps each component at or below alpha. Low alpha
      // loses precision: 200 at alpha 10 is stored as 7, and ToImage gives back 179.
      const uint32_t r = p.r * p.a / 255u, g = p.g * p.a / 255u, b = p.b * p.a / 255u;
      row[x] = (static_cast<uint32_t>(p.a) << 24) | (r << 16) | (g << 8) | b;
    }
  }
  // Tells cairo that the pixels were changed behind its back, so it does not use stale cached
  // contents.
  cairo_surface_mark_dirty(canvas.Surface());
  return canvas;
}

}  // namespace tam::tools::art
