#pragma once
#include <cairo.h>

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "art/colour.h"
#include "art/shapes.h"

// Colours and small helpers shared by the painters of the main menu scene.
namespace tam::tools::artgen::scene {

using art::Hex;
using art::Rgb;

// The look of the stage: dark warm wood, wine curtains, brass, amber light.
constexpr Rgb kWallTop = Hex(0x0c0705);
constexpr Rgb kWallBottom = Hex(0x22130b);
constexpr Rgb kWineDark = Hex(0x1e0407);
constexpr Rgb kWine = Hex(0x701222);
constexpr Rgb kWineLight = Hex(0xb0303e);
constexpr Rgb kWoodDark = Hex(0x24120a);
constexpr Rgb kWood = Hex(0x6a3c1c);
constexpr Rgb kWoodLight = Hex(0xb07840);
constexpr Rgb kBrassDark = Hex(0x5a3a0e);
constexpr Rgb kBrass = Hex(0xc8973c);
constexpr Rgb kBrassLight = Hex(0xffe2a0);
constexpr Rgb kAmber = Hex(0xffa640);
constexpr Rgb kWarmLight = Hex(0xffd890);
constexpr Rgb kInk = Hex(0x24140a);

inline void Fill(cairo_t* cr, Rgb c, double alpha = 1.0) {
  art::SetSource(cr, c, alpha);
  cairo_fill(cr);
}

inline void Stroke(cairo_t* cr, Rgb c, double width, double alpha = 1.0) {
  art::SetSource(cr, c, alpha);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

// Adds a closed polygon through the points to the path.
inline void Polygon(cairo_t* cr, std::initializer_list<std::pair<double, double>> points) {
  bool first = true;
  for (const auto& [x, y] : points) {
    if (first)
      cairo_move_to(cr, x, y);
    else
      cairo_line_to(cr, x, y);
    first = false;
  }
  cairo_close_path(cr);
}

enum class Grain { kVertical, kHorizontal };
// Thin darker wavy lines over a filled area, clipped to `clip`: wood grain (deterministic).
void WoodGrain(cairo_t* cr, art::Rect clip, Grain grain, uint32_t seed, double alpha);

}  // namespace tam::tools::artgen::scene
