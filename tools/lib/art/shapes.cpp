/*
 * Draws gradients, rounded shapes, light pools, panels and plates with cairo. The path helpers
 * only add geometry, and the drawing functions combine them with gradient patterns, painting from
 * back to front. Those functions wrap their work in save and restore, so the caller's source,
 * operator and line width come back unchanged, but the current path is not part of that saved
 * state.
 */
#include "art/shapes.h"

#include <algorithm>
#include <cmath>

namespace tam::tools::art {
namespace {

// Takes ownership of `p`; the returned Pattern destroys it.
Pattern WithStops(cairo_pattern_t* p, std::initializer_list<ColourStop> stops) {
  for (const auto& s : stops) {
    cairo_pattern_add_color_stop_rgba(p, s.offset, s.colour.r, s.colour.g, s.colour.b, s.alpha);
  }
  return Pattern(p);
}

}  // namespace

Pattern LinearGradient(double x0, double y0, double x1, double y1,
                       std::initializer_list<ColourStop> stops) {
  return WithStops(cairo_pattern_create_linear(x0, y0, x1, y1), stops);
}

Pattern RadialGradient(double cx0, double cy0, double r0, double cx1, double cy1, double r1,
                       std::initializer_list<ColourStop> stops) {
  return WithStops(cairo_pattern_create_radial(cx0, cy0, r0, cx1, cy1, r1), stops);
}

void RoundedRectPath(cairo_t* cr, Rect r, double radius) {
  // Limits the radius to half the shorter side so that the corner arcs cannot overlap: a 40 x 10
  // rectangle with radius 8 gets 5.
  radius = std::min({radius, r.w / 2, r.h / 2});
  cairo_new_sub_path(cr);
  // Corners run clockwise from the top right, as y points down; cairo_arc itself adds the straight
  // edges between them.
  cairo_arc(cr, r.Right() - radius, r.y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, r.Right() - radius, r.Bottom() - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, r.x + radius, r.Bottom() - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, r.x + radius, r.y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr);
  // The path keeps its elliptical shape after the restore, and a later stroke gets an even pen
  // width instead of one stretched by rx and ry.
  cairo_restore(cr);
}

void FillVertical(cairo_t* cr, Rect r, Rgb top, Rgb bottom) {
  auto p = LinearGradient(0, r.y, 0, r.Bottom(), {{0, top}, {1, bottom}});
  cairo_save(cr);
  p.Use(cr);
  cairo_rectangle(cr, r.x, r.y, r.w, r.h);
  cairo_fill(cr);
  cairo_restore(cr);
}

void LightPool(cairo_t* cr, double cx, double cy, double rx, double ry, Rgb colour, double alpha) {
  // A zero scale would put the cairo context into an error state that stops later drawing.
  if (rx <= 0 || ry <= 0) return;
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  // The gradient is made in the scaled space, so the unit circle becomes the ellipse. With alpha
  // 0.8 it falls to 0.44 at 45% of the radius, then to 0 at the rim.
  auto p = RadialGradient(0, 0, 0, 0, 0, 1,
                          {{0, colour, alpha}, {0.45, colour, alpha * 0.55}, {1, colour, 0}});
  p.Use(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_restore(cr);
}

void DrawPanel(cairo_t* cr, Rect r, const PanelStyle& style) {
  cairo_save(cr);
  if (style.shadow_alpha > 0) {
    RoundedRectPath(cr, {r.x + style.shadow_offset, r.y + style.shadow_offset, r.w, r.h},
                    style.radius);
    cairo_set_source_rgba(cr, 0, 0, 0, style.shadow_alpha);
    cairo_fill(cr);
  }
  RoundedRectPath(cr, r, style.radius);
  auto body = LinearGradient(0, r.y, 0, r.Bottom(), {{0, style.top}, {1, style.bottom}});
  body.Use(cr);
  // Keeps the path for the border stroke, which is centred on the edge and so lies half outside
  // `r`.
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, style.border_width);
  SetSource(cr, style.border);
  cairo_stroke(cr);
  // The light catches the upper inner edge.
  const double inset = style.border_width + 0.5;
  // With a border of 2 and a whole r.y, the line's centre is at r.y + 2.5, so it fills one pixel
  // row sharply.
  cairo_move_to(cr, r.x + style.radius, r.y + inset);
  cairo_line_to(cr, r.Right() - style.radius, r.y + inset);
  cairo_set_line_width(cr, 1);
  SetSource(cr, style.highlight, style.highlight_alpha);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void DrawPlate(cairo_t* cr, Rect r, const PlateStyle& style) {
  cairo_save(cr);
  // Rim: light from the top-left, dark at the bottom-right.
  RoundedRectPath(cr, r, style.radius);
  auto rim = LinearGradient(r.x, r.y, r.Right(), r.Bottom(),
                            {{0, style.light}, {0.5, style.mid}, {1, style.dark}});
  rim.Use(cr);
  cairo_fill(cr);
  // Face: a slightly sunken brushed gradient.
  const Rect face = r.Inset(std::max(1.5, std::min(r.w, r.h) * 0.08));
  RoundedRectPath(cr, face, std::max(0.0, style.radius - 1.5));
  auto body = LinearGradient(0, face.y, 0, face.Bottom(),
                             {{0, Mix(style.mid, style.light, 0.55)},
                              {0.45, style.mid},
                              {0.55, Mix(style.mid, style.dark, 0.25)},
                              {1, Mix(style.mid, style.light, 0.2)}});
  body.Use(cr);
  cairo_fill(cr);
  if (style.screws && r.h >= 14) {
    const double sr = std::max(1.2, r.h * 0.07);
    // Screws sit one pixel plus their radius inside the face. On a 100 x 30 plate the face inset
    // is 2.4 and sr is 2.1, which puts the centres 5.5 from either side.
    for (double sx : {r.x + face.y - r.y + sr + 1, r.Right() - (face.y - r.y) - sr - 1}) {
      EllipsePath(cr, sx, r.CentreY(), sr, sr);
      // The inner circle is shifted up and left, so the highlight agrees with the rim's light
      // direction.
      auto screw = RadialGradient(sx - sr * 0.3, r.CentreY() - sr * 0.3, 0, sx, r.CentreY(), sr,
                                  {{0, style.light}, {1, style.dark}});
      screw.Use(cr);
      cairo_fill(cr);
    }
  }
  cairo_restore(cr);
}

}  // namespace tam::tools::art
