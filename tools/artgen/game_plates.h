#pragma once
// The parts the game screen's brass-rimmed plates share: the left wing's mode plates and the
// practice board are lacquered panels with a dark window and key caps in one look.
#include <cairo.h>

#include <string>

#include "art/shapes.h"
#include "art/text.h"
#include "scene_kit.h"

namespace tam::tools::artgen::game {

// The lacquered panel with its brass rim; corners and shadow are each plate's own.
inline art::PanelStyle PlatePanel(double radius, double shadow_offset, double shadow_alpha) {
  return {.top = scene::Hex(0x2e1e12),
          .bottom = scene::Hex(0x140c06),
          .border = scene::Hex(0x9a7432),
          .radius = radius,
          .border_width = 1.5,
          .highlight_alpha = 0.25,
          .shadow_offset = shadow_offset,
          .shadow_alpha = shadow_alpha};
}

// A dark window with a brass rim, where a plate shows its value.
inline void PaintPlateWindow(cairo_t* cr, const art::Rect& window) {
  art::RoundedRectPath(cr, window.Inset(-1.5), 4);
  scene::Fill(cr, scene::kBrassDark);
  art::RoundedRectPath(cr, window, 3);
  scene::Fill(cr, scene::Hex(0x050304));
  art::RoundedRectPath(cr, window.Inset(-1), 4);
  scene::Stroke(cr, scene::kBrass, 1, 0.9);
}

// An ivory key cap with its key's name in `font`.
inline void PaintKeyCap(cairo_t* cr, const art::Font& font, const art::Rect& cap, const std::string& key) {
  art::DrawPlate(cr, cap, {.light = scene::Hex(0xfff0c8), .mid = scene::Hex(0xd8c090), .dark = scene::Hex(0x6a5430), .radius = 2, .screws = false});
  art::DrawLabel(cr, font, key, cap.CentreX(), cap.y + 10, art::Align::kCentre, {.fill = scene::kInk});
}

}  // namespace tam::tools::artgen::game
