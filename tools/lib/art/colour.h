#pragma once
#include <cairo.h>

#include <algorithm>
#include <cstdint>

#include "platform/palette.h"

namespace tam::tools::art {

// A colour with components 0..1, as cairo takes them.
struct Rgb {
  double r = 0;
  double g = 0;
  double b = 0;
};

// From 0xRRGGBB.
constexpr Rgb Hex(uint32_t rgb) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
}

// The colour of a palette entry, so art can use the exact colour of a named role.
inline Rgb FromPalette(const platform::Palette& palette, int index) {
  const auto& e = palette[static_cast<size_t>(index)];
  return {e.red / 255.0, e.green / 255.0, e.blue / 255.0};
}

// a + (b - a) * t.
inline Rgb Mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Every component times `k`, clamped to 0..1.
inline Rgb Scale(Rgb c, double k) {
  return {std::clamp(c.r * k, 0.0, 1.0), std::clamp(c.g * k, 0.0, 1.0),
          std::clamp(c.b * k, 0.0, 1.0)};
}

inline void SetSource(cairo_t* cr, Rgb c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

}  // namespace tam::tools::art
