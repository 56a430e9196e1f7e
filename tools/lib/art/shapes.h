#pragma once
#include <cairo.h>

#include <initializer_list>
#include <memory>

#include "art/colour.h"

namespace tam::tools::art {

struct Rect {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  double Right() const { return x + w; }
  double Bottom() const { return y + h; }
  double CentreX() const { return x + w / 2; }
  double CentreY() const { return y + h / 2; }
  // The rectangle grown by `d` on every side (shrunk for negative d).
  Rect Inset(double d) const { return {x + d, y + d, w - 2 * d, h - 2 * d}; }
};

struct ColourStop {
  double offset;
  Rgb colour;
  double alpha = 1.0;
};

// An owned cairo pattern.
class Pattern {
 public:
  explicit Pattern(cairo_pattern_t* pattern) : pattern_(pattern) {}
  cairo_pattern_t* Get() const { return pattern_.get(); }
  // Makes this pattern the source of `cr`.
  void Use(cairo_t* cr) const { cairo_set_source(cr, pattern_.get()); }

 private:
  struct Deleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
  };
  std::unique_ptr<cairo_pattern_t, Deleter> pattern_;
};

// A linear gradient from (x0, y0) to (x1, y1).
Pattern LinearGradient(double x0, double y0, double x1, double y1,
                       std::initializer_list<ColourStop> stops);
// A radial gradient between two circles (usually concentric: inner radius r0, outer r1).
Pattern RadialGradient(double cx0, double cy0, double r0, double cx1, double cy1, double r1,
                       std::initializer_list<ColourStop> stops);

// Path helpers: each starts a new sub-path and leaves the path for the caller to fill/stroke.
void RoundedRectPath(cairo_t* cr, Rect r, double radius);
void EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry);

// Fills `r` with a vertical gradient from `top` to `bottom`.
void FillVertical(cairo_t* cr, Rect r, Rgb top, Rgb bottom);

// A soft light pool: a radial gradient from `colour` at `alpha` in the centre to nothing at
// the edge of the ellipse (rx, ry), added with the ADD operator so it brightens.
void LightPool(cairo_t* cr, double cx, double cy, double rx, double ry, Rgb colour, double alpha);

// A raised panel: drop shadow, vertical gradient body, a thin light top edge and a border.
struct PanelStyle {
  Rgb top = Hex(0x3a2a1c);
  Rgb bottom = Hex(0x1c120a);
  Rgb border = Hex(0x8a6a30);
  Rgb highlight = Hex(0xffe6a8);
  double radius = 8;
  double border_width = 2;
  double highlight_alpha = 0.35;
  double shadow_offset = 3;
  double shadow_alpha = 0.5;
};
void DrawPanel(cairo_t* cr, Rect r, const PanelStyle& style);

// A metal plate (brass by default): bevelled rim, brushed gradient face and two screws.
struct PlateStyle {
  Rgb light = Hex(0xffe9a8);
  Rgb mid = Hex(0xd3a443);
  Rgb dark = Hex(0x6e4a12);
  double radius = 4;
  bool screws = true;
};
void DrawPlate(cairo_t* cr, Rect r, const PlateStyle& style);

}  // namespace tam::tools::art
