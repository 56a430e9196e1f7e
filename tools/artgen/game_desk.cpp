#include "art/shapes.h"
#include "game_layout.h"
#include "game_scene.h"
#include "scene_kit.h"

namespace tam::tools::artgen::game {

using art::Rect;
using scene::Fill;
using scene::Hex;
using scene::Stroke;

void PaintWall(cairo_t* cr) {
  art::FillVertical(cr, {0, 0, 640, 480}, Hex(0x0a0604), Hex(0x1a0e08));
  // Tall wall panels, barely lit, in both wings.
  for (double x : {4.0, 64.0, 124.0, 440.0, 500.0, 560.0}) {
    const Rect panel{x + 3, 18, 54, 330};
    auto face = art::LinearGradient(0, panel.y, 0, panel.Bottom(),
                                    {{0, Hex(0x120a06)}, {1, Hex(0x24140b)}});
    face.Use(cr);
    cairo_rectangle(cr, panel.x, panel.y, panel.w, panel.h);
    cairo_fill(cr);
    cairo_rectangle(cr, panel.x + 0.5, panel.y + 0.5, panel.w - 1, panel.h - 1);
    Stroke(cr, Hex(0x3a2214), 1, 0.5);
  }
  scene::WoodGrain(cr, {0, 18, 640, 330}, scene::Grain::kVertical, 13, 0.1);
  // Warm haze from the stage lights on both sides.
  art::LightPool(cr, 100, 250, 150, 200, Hex(0x3a1c0a), 0.35);
  art::LightPool(cr, 540, 250, 150, 200, Hex(0x3a1c0a), 0.35);
}

void PaintDesk(cairo_t* cr, double left, double right, int first_slot) {
  const double top = kBarBottom - kBarMaxShown - 5;
  const Rect desk{left, top, right - left, 480 - top};
  // A sloping desk: brushed dark metal face, brass edge, wooden front rail.
  auto face = art::LinearGradient(0, desk.y, 0, desk.Bottom(),
                                  {{0, Hex(0x221c18)}, {0.8, Hex(0x100c0a)}, {1, Hex(0x080504)}});
  face.Use(cr);
  cairo_rectangle(cr, desk.x, desk.y, desk.w, desk.h);
  cairo_fill(cr);
  auto edge =
      art::LinearGradient(0, desk.y, 0, desk.y + 4,
                          {{0, scene::kBrassLight}, {0.5, scene::kBrass}, {1, scene::kBrassDark}});
  edge.Use(cr);
  cairo_rectangle(cr, desk.x, desk.y, desk.w, 4);
  cairo_fill(cr);
  for (int slot = first_slot; slot < 16; slot += 2) {
    const double x = kPartSlotX[static_cast<size_t>(slot)];
    // The groove the bar rises in (the bar is drawn at x + 1, 17 wide, up to kBarMaxShown).
    const Rect groove{x, kBarBottom - kBarMaxShown - 1, kBarW + 2, kBarMaxShown + 1};
    cairo_rectangle(cr, groove.x, groove.y, groove.w, groove.h);
    Fill(cr, Hex(0x040302));
    cairo_rectangle(cr, groove.x + 0.5, groove.y + 0.5, groove.w - 1, groove.h - 1);
    Stroke(cr, Hex(0x4a3a28), 1, 0.6);
    // Scale ticks beside the groove every quarter.
    for (int q = 1; q < 4; ++q) {
      const double y = kBarBottom - kBarMaxShown * q / 4.0 + 0.5;
      cairo_move_to(cr, groove.Right() + 1, y);
      cairo_line_to(cr, groove.Right() + 3, y);
    }
    Stroke(cr, scene::kBrass, 1, 0.5);
    // The socket of the instrument picture below the bar.
    art::RoundedRectPath(cr, {x - 1, kInstRowY - 1, kInstW + 2, kInstH + 2}, 3);
    Fill(cr, Hex(0x1c1410));
    art::RoundedRectPath(cr, {x - 0.5, kInstRowY - 0.5, kInstW + 1, kInstH + 1}, 3);
    Stroke(cr, scene::kBrassDark, 1, 0.9);
  }
}

}  // namespace tam::tools::artgen::game
