/*
 * Builds glows by tinting a shape's alpha, blurring it and adding it to a target. The blur is
 * separable: every pass runs a sliding-window average along the rows and then the columns, working
 * directly on cairo's pixel memory, so it has to be bracketed by a flush and a mark-dirty.
 */
#include "art/glow.h"

#include <algorithm>
#include <vector>

namespace tam::tools::art {
namespace {

// One box pass over a line of premultiplied pixels (4 channels), `step` apart in `data`.
void BoxLine(uint8_t* data, int count, int step, int radius, std::vector<int>& scratch) {
  scratch.assign(static_cast<size_t>(count) * 4, 0);
  const int window = 2 * radius + 1;
  for (int c = 0; c < 4; ++c) {
    int sum = 0;
    auto at = [&](int i) -> int {
      i = std::clamp(i, 0, count - 1);
      return data[static_cast<size_t>(i) * step + c];
    };
    // Seeds the window around pixel 0; positions outside the line repeat the edge pixel.
    for (int i = -radius; i <= radius; ++i) sum += at(i);
    for (int i = 0; i < count; ++i) {
      scratch[static_cast<size_t>(i) * 4 + c] = sum;
      // Slides the window by one pixel, so the cost per pixel does not grow with the radius.
      sum += at(i + radius + 1) - at(i - radius);
    }
  }
  for (int i = 0; i < count; ++i) {
    for (int c = 0; c < 4; ++c) {
      // Adding half the window rounds to nearest: a sum of 5 over 3 pixels gives 2, not 1.
      data[static_cast<size_t>(i) * step + c] =
          static_cast<uint8_t>((scratch[static_cast<size_t>(i) * 4 + c] + window / 2) / window);
    }
  }
}

}  // namespace

void BlurCanvas(Canvas& canvas, int radius) {
  if (radius <= 0 || !canvas.Ok()) return;
  cairo_surface_t* s = canvas.Surface();
  cairo_surface_flush(s);
  uint8_t* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const int w = canvas.Width(), h = canvas.Height();
  // Three passes of a box a third as wide approximate a Gaussian.
  const int box = std::max(1, radius / 2);
  std::vector<int> scratch;
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y) BoxLine(data + static_cast<size_t>(y) * stride, w, 4, box, scratch);
    for (int x = 0; x < w; ++x) BoxLine(data + static_cast<size_t>(x) * 4, h, stride, box, scratch);
  }
  cairo_surface_mark_dirty(s);
}

void AddGlow(Canvas& target, const Canvas& shape, int radius, Rgb colour, double strength, double x,
             double y) {
  // The glow canvas is as large as the shape's, so the blur cannot spread past the shape's
  // borders.
  Canvas glow(shape.Width(), shape.Height());
  cairo_t* g = glow.Cr();
  SetSource(g, colour);
  cairo_mask_surface(g, shape.Surface(), 0, 0);
  BlurCanvas(glow, radius);
  cairo_t* cr = target.Cr();
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  while (strength > 0) {  // a strength above 1 adds the glow more than once
    cairo_set_source_surface(cr, glow.Surface(), x, y);
    // Strength 1.5 paints twice, at alpha 1.0 and then 0.5.
    cairo_paint_with_alpha(cr, std::min(1.0, strength));
    strength -= 1.0;
  }
  cairo_restore(cr);
}

}  // namespace tam::tools::art
