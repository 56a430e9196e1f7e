// The latency screen (the options' LATENCY item): the options' wall and title board, a dialog
// board with a row of click lamps, the field of the latency in use and its buttons, the
// options' way back at the same place; a lit lamp, a tap's mark and the lit buttons.
#include <cstdio>
#include <string>

#include "art/shapes.h"
#include "art/text.h"
#include "art_set.h"
#include "option_layout.h"
#include "scene_kit.h"
#include "screen_kit.h"
#include "stages/calibration_layout.h"

namespace tam::tools::artgen {
namespace {

using art::Align;
using art::Hex;
using art::Rect;
using screen::Lit;
namespace layout = calibration_layout;

Rect R(const platform::Rect& r) {
  return {double(r.left), double(r.top), double(r.right - r.left), double(r.bottom - r.top)};
}

constexpr const char* kButtonLabels[layout::kButtonCount] = {"START", "DEFAULT", "BACK"};

// One click lamp: a glass bulb in a brass socket, dark or glowing amber.
void PaintLamp(cairo_t* cr, const platform::Rect& socket, Lit lit) {
  const Rect r = R(socket);
  const double cx = r.CentreX(), cy = r.CentreY(), radius = r.w / 2 - 1;
  art::EllipsePath(cr, cx, cy, radius + 0.5, radius + 0.5);
  scene::Fill(cr, scene::kBrassDark);
  art::EllipsePath(cr, cx, cy, radius, radius);
  scene::Stroke(cr, scene::kBrass, 1);
  const bool on = lit == Lit::kOn;
  auto glass = art::RadialGradient(cx - 2, cy - 2, 0, cx, cy, radius - 1.5,
                                   {{0, on ? Hex(0xfffbe0) : Hex(0x5a3a1c)},
                                    {0.45, on ? Hex(0xffc040) : Hex(0x34200e)},
                                    {1, on ? Hex(0xc05808) : Hex(0x140a04)}});
  art::EllipsePath(cr, cx, cy, radius - 1.5, radius - 1.5);
  glass.Use(cr);
  cairo_fill(cr);
}

// A tap's mark: a small amber wedge pointing up at its lamp, on a transparent layer.
void PaintTapMark(cairo_t* cr) {
  cairo_move_to(cr, layout::kTapMarkWidth / 2.0, 0);
  cairo_line_to(cr, layout::kTapMarkWidth, layout::kTapMarkHeight);
  cairo_line_to(cr, 0, layout::kTapMarkHeight);
  cairo_close_path(cr);
  scene::Fill(cr, Hex(0xffe070));
}

void PaintCalibrationScene(cairo_t* cr, const art::FontFaces& fonts) {
  screen::PaintWall(cr);
  // The options' title board, naming this screen.
  screen::PaintBoard(cr, fonts, {150, 26, 340, 58}, "");
  art::LightPool(cr, 320, 55, 200, 30, scene::kAmber, 0.18);
  art::DrawLabel(cr, {fonts.Bold(), 28}, "LATENCY", 320, 67, Align::kCentre,
                 {.fill = Hex(0xffd890), .shadow_dy = 2, .shadow_alpha = 0.6, .tracking = 6});

  const Rect board = R(layout::kBoard);
  screen::PaintDialogBoard(cr, board);
  art::DrawLabel(cr, {fonts.Bold(), 13}, "TAP WITH THE CLICKS", board.CentreX(), board.y + 26, Align::kCentre,
                 {.fill = Hex(0xffd890), .shadow_dy = 1, .shadow_alpha = 0.5, .tracking = 3});
  // The message line (drawn by the game) sits in a dark strip under the caption.
  screen::PaintRecess(cr, {board.x + 30, layout::kMessageTop - 3.0, board.w - 60, 17}, Hex(0x0c0806));

  // The lamps on a brass bar, numbered every fourth, with the taps' groove under them.
  const platform::Rect first = layout::Lamp(0), last = layout::Lamp(layout::kLampCount - 1);
  art::RoundedRectPath(cr, {first.left - 8.0, first.top - 4.0, last.right - first.left + 16.0,
                            double(layout::kLampSize + 8)}, 5);
  scene::Fill(cr, Hex(0x1a0e06));
  screen::PaintRecess(cr, {first.left - 4.0, double(layout::kTapMarkTop), last.right - first.left + 8.0,
                           double(layout::kTapMarkHeight)}, Hex(0x0c0806));
  const art::Font small{fonts.Bold(), 7};
  for (int k = 0; k < layout::kLampCount; ++k) {
    PaintLamp(cr, layout::Lamp(k), Lit::kOff);
    if (k % 4 == 0) {
      const platform::Rect lamp = layout::Lamp(k);
      art::DrawLabel(cr, small, std::to_string(k + 1), (lamp.left + lamp.right) / 2.0, lamp.top - 7, Align::kCentre,
                     {.fill = Hex(0xb08850)});
    }
  }
  const art::Font help{fonts.Regular(), 9};
  const art::LabelStyle help_style{.fill = Hex(0xd8b888)};
  art::DrawLabel(cr, help, "A lamp lights with every click; each tap is marked under its click,",
                 board.CentreX(), layout::kTapMarkTop + 22, Align::kCentre, help_style);
  art::DrawLabel(cr, help, "to the left when it came early, to the right when it came late.",
                 board.CentreX(), layout::kTapMarkTop + 34, Align::kCentre, help_style);

  // The latency in use.
  const Rect field = R(layout::kValueField);
  art::DrawLabel(cr, {fonts.Bold(), 8}, "LATENCY IN USE", field.CentreX(), field.y - 4, Align::kCentre,
                 {.fill = Hex(0xffd890), .tracking = 1.5});
  screen::PaintRecess(cr, field, Hex(0x0c0806));
  for (int b = 0; b < layout::kBack; ++b)
    screen::PaintButton(cr, fonts, R(layout::kButtons[b]), kButtonLabels[b], Lit::kOff, 11);
  art::DrawLabel(cr, help, "The median of your taps is kept. Esc leaves without a change.", board.CentreX(),
                 board.Bottom() - 14, Align::kCentre, help_style);

  // The options' way back and their hint line.
  const art::LabelStyle hint_style{.fill = Hex(0x9a7a50)};
  art::DrawLabel(cr, help, "Left/Right choose  -  Enter presses  -  Esc goes back", 20, 455, Align::kLeft,
                 hint_style);
  screen::PaintButton(cr, fonts, R(layout::kButtons[layout::kBack]), kButtonLabels[layout::kBack], Lit::kOff);
}

}  // namespace

bool MakeCalibrationArt(ArtSet& set) {
  const art::FontFaces& fonts = set.Fonts();
  const art::IndexSet allowed = set.ArtIndexes();
  static_assert(layout::kButtons[layout::kBack].left == option::kExit.left &&
                    layout::kButtons[layout::kBack].top == option::kExit.top,
                "BACK is where the options have their way back");

  art::Canvas scene(screen::kW, screen::kH);
  PaintCalibrationScene(scene.Cr(), fonts);
  if (!scene.Ok()) return set.Fail(std::string(layout::kBackgroundPicture) + ": " + scene.Error());
  art::RgbaImage shown;
  if (!screen::AddBackground(set, layout::kBackgroundPicture, scene.ToImage(), [](int, int) { return false; }, &shown))
    return false;

  const platform::Rect lamp = layout::Lamp(0);
  const art::RgbaImage lit = screen::With(shown, [&](cairo_t* cr) { PaintLamp(cr, lamp, Lit::kOn); });
  if (!screen::AddCut(set, layout::kLampPicture, lit, lamp.left, lamp.top, layout::kLampSize, layout::kLampSize,
                      screen::At(allowed, lamp.left, lamp.top, 0)))
    return false;

  art::Canvas mark(layout::kTapMarkWidth, layout::kTapMarkHeight);
  PaintTapMark(mark.Cr());
  art::QuantizeOptions keyed;
  keyed.allowed = allowed;
  keyed.transparent_key = 0;
  if (!set.Add(layout::kTapMarkPicture, mark, keyed)) return false;

  for (int b = 0; b < layout::kButtonCount; ++b) {
    const platform::Rect r = layout::kButtons[b];
    const art::RgbaImage button = screen::With(shown, [&](cairo_t* cr) {
      screen::PaintButton(cr, fonts, R(r), kButtonLabels[b], Lit::kOn, b == layout::kBack ? 12 : 11);
    });
    char name[32];
    std::snprintf(name, sizeof name, layout::kButtonPictureFormat, b);
    if (!screen::AddCut(set, name, button, r.left, r.top, r.right - r.left, r.bottom - r.top,
                        screen::At(allowed, r.left, r.top, 0)))
      return false;
  }
  return true;
}

}  // namespace tam::tools::artgen
