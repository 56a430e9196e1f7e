/*
 * Strokes random sine-shaped lines over a rectangle to suggest wood grain, drawing them from a
 * generator started with the caller's seed.
 */
#include "scene_kit.h"

#include <cmath>

#include "art/random.h"

namespace tam::tools::artgen::scene {

using art::Rect;
using art::SetSource;

void WoodGrain(cairo_t* cr, Rect clip, Grain grain, uint32_t seed, double alpha) {
  const bool vertical = grain == Grain::kVertical;
  art::Random rng(seed);
  // The clip set below lasts until the matching restore, so the caller's later drawing is not cut
  // to this area.
  cairo_save(cr);
  cairo_rectangle(cr, clip.x, clip.y, clip.w, clip.h);
  cairo_clip(cr);
  const double length = vertical ? clip.h : clip.w;
  const double across = vertical ? clip.w : clip.h;
  // One line for each 2.5 units across, plus one so that a narrow area still gets a line: 54
  // across gives 21 + 1 = 22.
  const int lines = static_cast<int>(across / 2.5) + 1;
  for (int i = 0; i < lines; ++i) {
    const double base = rng.Range(0, across);
    const double wave = rng.Range(0.3, 1.6);
    const double phase = rng.Range(0, 6.28);
    const double freq = rng.Range(0.015, 0.05);
    for (double t = 0; t <= length; t += 3) {
      const double off = base + wave * std::sin(phase + t * freq);
      const double x = vertical ? clip.x + off : clip.x + t;
      const double y = vertical ? clip.y + t : clip.y + off;
      if (t == 0)
        cairo_move_to(cr, x, y);
      else
        cairo_line_to(cr, x, y);
    }
    const bool dark = rng.Unit() < 0.7;
    SetSource(cr, dark ? Hex(0x000000) : kWoodLight,
              alpha * (dark ? 1.0 : 0.5) * rng.Range(0.4, 1.0));
    cairo_set_line_width(cr, rng.Range(0.5, 1.2));
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

}  // namespace tam::tools::artgen::scene
