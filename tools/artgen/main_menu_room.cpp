#include <cmath>

#include "art/random.h"
#include "main_menu_parts.h"
#include "scene_kit.h"

namespace tam::tools::artgen::scene {
namespace {

using art::Rect;
using art::SetSource;

void PaintWall(cairo_t* cr) {
  art::FillVertical(cr, {0, 0, 640, 480}, kWallTop, kWallBottom);
  // Tall wooden wall panels behind the stage, barely lit.
  for (int x = 40; x < 600; x += 56) {
    cairo_rectangle(cr, x + 4, 40, 48, 260);
    auto panel = art::LinearGradient(0, 40, 0, 300, {{0, Hex(0x140b07)}, {1, Hex(0x2a170d)}});
    panel.Use(cr);
    cairo_fill(cr);
    cairo_rectangle(cr, x + 4.5, 40.5, 47, 259);
    Stroke(cr, Hex(0x3a2214), 1, 0.6);
    cairo_move_to(cr, x + 5, 299.5);
    cairo_line_to(cr, x + 51, 299.5);
    Stroke(cr, Hex(0x000000), 1, 0.5);
  }
  WoodGrain(cr, {0, 40, 640, 262}, Grain::kVertical, 11, 0.12);
  // A carved drum-head rosette on the back wall, barely caught by the light.
  const double rx = 412, ry = 150;
  art::LightPool(cr, rx, ry, 90, 80, Hex(0x4a2a10), 0.35);
  for (double r : {58.0, 52.0, 30.0, 12.0}) {
    art::EllipsePath(cr, rx, ry, r, r);
    Stroke(cr, kBrass, r > 50 ? 2.0 : 1.2, 0.16);
  }
  for (int i = 0; i < 16; ++i) {
    const double a = i * M_PI / 8;
    cairo_move_to(cr, rx + 12 * std::cos(a), ry + 12 * std::sin(a));
    cairo_line_to(cr, rx + 52 * std::cos(a + M_PI / 16), ry + 52 * std::sin(a + M_PI / 16));
    cairo_line_to(cr, rx + 30 * std::cos(a + M_PI / 8), ry + 30 * std::sin(a + M_PI / 8));
  }
  Stroke(cr, kBrass, 1, 0.12);
  // Warm haze in the middle of the room.
  art::LightPool(cr, 330, 250, 300, 170, Hex(0x3a1c0a), 0.5);
}

// Vertical folds of a curtain between x0 and x1 from the top down to `bottom`.
void PaintCurtain(cairo_t* cr, double x0, double x1, double bottom, double fold, uint32_t seed) {
  art::Random rng(seed);
  cairo_save(cr);
  cairo_rectangle(cr, x0, 0, x1 - x0, bottom);
  cairo_clip(cr);
  auto body = art::LinearGradient(0, 0, 0, bottom, {{0, kWineDark}, {0.5, kWine}, {1, kWineDark}});
  body.Use(cr);
  cairo_paint(cr);
  for (double x = x0 - fold; x < x1 + fold; x += fold * rng.Range(0.8, 1.2)) {
    const double w = fold * rng.Range(0.9, 1.3);
    auto crease = art::LinearGradient(x, 0, x + w, 0,
                                      {{0, kWineDark, 0.95},
                                       {0.35, kWine, 0.4},
                                       {0.55, kWineLight, 0.6},
                                       {0.75, kWine, 0.3},
                                       {1, kWineDark, 0.95}});
    crease.Use(cr);
    cairo_rectangle(cr, x, 0, w, bottom);
    cairo_fill(cr);
  }
  // The hem and the shade towards the floor.
  auto shade = art::LinearGradient(0, bottom - 60, 0, bottom,
                                   {{0, Hex(0x000000), 0}, {1, Hex(0x000000), 0.6}});
  shade.Use(cr);
  cairo_paint(cr);
  cairo_restore(cr);
}

void PaintCurtains(cairo_t* cr) {
  PaintCurtain(cr, 0, 46, 480, 14, 21);
  PaintCurtain(cr, 596, 640, 480, 14, 22);
  // Side curtains are pulled back by a brass tie.
  for (const auto& [x0, x1] : {std::pair{0.0, 46.0}, std::pair{596.0, 640.0}}) {
    cairo_save(cr);
    cairo_rectangle(cr, x0, 0, x1 - x0, 480);
    cairo_clip(cr);
    const double cx = (x0 + x1) / 2;
    cairo_move_to(cr, x0 - 2, 246);
    cairo_curve_to(cr, cx - 8, 252, cx + 8, 252, x1 + 2, 246);
    cairo_line_to(cr, x1 + 2, 252);
    cairo_curve_to(cr, cx + 8, 258, cx - 8, 258, x0 - 2, 252);
    cairo_close_path(cr);
    auto tie =
        art::LinearGradient(0, 246, 0, 258, {{0, kBrassLight}, {0.5, kBrass}, {1, kBrassDark}});
    tie.Use(cr);
    cairo_fill(cr);
    cairo_restore(cr);
    // A tassel hanging from the tie, on the stage side.
    const double tx = x0 == 0 ? x1 - 8 : x0 + 8;
    cairo_move_to(cr, tx, 254);
    cairo_line_to(cr, tx, 262);
    Stroke(cr, kBrass, 1.5);
    Polygon(cr, {{tx - 1.5, 262}, {tx + 1.5, 262}, {tx + 4, 276}, {tx - 4, 276}});
    auto tassel = art::LinearGradient(tx - 4, 0, tx + 4, 0,
                                      {{0, kBrassDark}, {0.5, kBrassLight}, {1, kBrassDark}});
    tassel.Use(cr);
    cairo_fill(cr);
  }
  // The valance: a scalloped pelmet across the top with a gold fringe.
  cairo_move_to(cr, 0, 0);
  cairo_line_to(cr, 640, 0);
  cairo_line_to(cr, 640, 20);
  for (double x = 640; x > 0; x -= 40) {
    cairo_curve_to(cr, x - 8, 34, x - 32, 34, x - 40, 20);
  }
  cairo_close_path(cr);
  auto pelmet =
      art::LinearGradient(0, 0, 0, 32, {{0, Hex(0x3a0810)}, {0.7, kWine}, {1, Hex(0x4a0a14)}});
  pelmet.Use(cr);
  cairo_fill_preserve(cr);
  Stroke(cr, kBrass, 1.5);
  for (double x = 0; x < 640; x += 40) {
    for (double t = 0.1; t < 1.0; t += 0.12) {
      const double fx = x + 40 * t;
      const double fy = 20 + 14 * std::sin(M_PI * t) * 0.93;
      cairo_move_to(cr, fx, fy);
      cairo_line_to(cr, fx, fy + 4);
    }
  }
  Stroke(cr, kBrassLight, 1, 0.7);
  cairo_move_to(cr, 0, 6.5);
  cairo_line_to(cr, 640, 6.5);
  Stroke(cr, kBrass, 1, 0.8);
}

void PaintFloor(cairo_t* cr) {
  const double horizon = 300;
  cairo_save(cr);
  cairo_rectangle(cr, 0, horizon, 640, 480 - horizon);
  cairo_clip(cr);
  art::FillVertical(cr, {0, horizon, 640, 480 - horizon}, Hex(0x2c170b), Hex(0x120905));
  // Boards converge on a point above the stage.
  const double vx = 320, vy = 40;
  int board = 0;
  for (double x = -900; x < 1540; x += 34, ++board) {
    const double t = (horizon - vy) / (480 - vy);
    cairo_move_to(cr, vx + (x - vx) * t, horizon);
    cairo_line_to(cr, x, 480);
    cairo_line_to(cr, x + 34, 480);
    cairo_line_to(cr, vx + (x + 34 - vx) * t, horizon);
    cairo_close_path(cr);
    SetSource(cr, board % 2 ? Hex(0x000000) : kWoodLight, board % 2 ? 0.10 : 0.04);
    cairo_fill(cr);
    cairo_move_to(cr, vx + (x - vx) * t, horizon);
    cairo_line_to(cr, x, 480);
    Stroke(cr, Hex(0x000000), 1, 0.45);
  }
  // Light pools where the spotlights meet the floor.
  art::LightPool(cr, 300, 440, 150, 34, kAmber, 0.16);
  art::LightPool(cr, 450, 412, 110, 22, kAmber, 0.12);
  art::LightPool(cr, 110, 356, 140, 26, kAmber, 0.12);
  cairo_restore(cr);
  // The stage edge at the very bottom stays dark for the version text.
  auto edge =
      art::LinearGradient(0, 436, 0, 480, {{0, Hex(0x000000), 0}, {1, Hex(0x000000), 0.75}});
  edge.Use(cr);
  cairo_rectangle(cr, 0, 436, 640, 44);
  cairo_fill(cr);
}

// A cone of light from a lamp in the pelmet down to a target.
void Beam(cairo_t* cr, double x_top, double x_left, double x_right, double y_end, double alpha) {
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  Polygon(cr, {{x_top - 6, 24}, {x_top + 6, 24}, {x_right, y_end}, {x_left, y_end}});
  auto p = art::LinearGradient(
      0, 24, 0, y_end, {{0, kWarmLight, alpha}, {0.6, kAmber, alpha * 0.45}, {1, kAmber, 0}});
  p.Use(cr);
  cairo_fill(cr);
  cairo_restore(cr);
}

void PaintBeams(cairo_t* cr) {
  Beam(cr, 70, 20, 190, 320, 0.10);
  Beam(cr, 372, 238, 372, 420, 0.09);
  Beam(cr, 470, 392, 520, 380, 0.07);
  Beam(cr, 585, 505, 600, 290, 0.06);
  // Dust in the light.
  art::Random rng(5);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  for (int i = 0; i < 90; ++i) {
    const double x = rng.Range(30, 520), y = rng.Range(40, 330);
    art::EllipsePath(cr, x, y, 0.8, 0.8);
    SetSource(cr, kWarmLight, rng.Range(0.05, 0.25));
    cairo_fill(cr);
  }
  cairo_restore(cr);
  // The lamps themselves in the pelmet.
  for (double x : {70.0, 372.0, 470.0, 585.0}) {
    art::EllipsePath(cr, x, 26, 7, 3.5);
    Fill(cr, Hex(0x1a1008));
    art::EllipsePath(cr, x, 26.5, 5, 2);
    Fill(cr, kWarmLight);
    art::LightPool(cr, x, 27, 18, 8, kAmber, 0.35);
  }
}
}  // namespace

void PaintRoom(cairo_t* cr) {
  PaintWall(cr);
  PaintFloor(cr);
  PaintCurtains(cr);
  PaintBeams(cr);
}

}  // namespace tam::tools::artgen::scene
