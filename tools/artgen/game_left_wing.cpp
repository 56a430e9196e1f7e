/*
 * Paints the left side of the game screen with cairo: the speaker with its lamp rail and lamps,
 * and the small plates that show a mode or a key hint. PaintLeftWing draws the backdrop with its
 * lamps unlit, while PaintEqLamp and the plate painters can also be called alone to draw one piece
 * in a given state. Rail, lamps and the LEVEL caption take their places from the same kEq and
 * kEqSize entries, so they move together. A plate painter first calls PaintPlateFrame, then draws
 * over the dark window it left, finding it again through PlateWindow with the same y.
 */
#include <array>
#include <cmath>
#include <string>

#include "art/shapes.h"
#include "art/text.h"
#include "game_layout.h"
#include "game_plates.h"
#include "game_scene.h"
#include "scene_kit.h"

namespace tam::tools::artgen::game {
namespace {

using art::Rect;
using art::SetSource;
using scene::Fill;
using scene::Hex;
using scene::Stroke;

// The monitor speaker the EQ lamps curve round.
constexpr double kSpeakerX = 128, kSpeakerY = 238, kSpeakerR = 58;

// Lamp colours from the quiet end of the arc to the loud one.
constexpr std::array<art::Rgb, 8> kLampColours = {Hex(0x60e070), Hex(0x80f060), Hex(0xb0f050),
                                                  Hex(0xe8f040), Hex(0xffd040), Hex(0xffa030),
                                                  Hex(0xff6a30), Hex(0xff3838)};

// kEq holds the top left corner of a lamp's square and kEqSize its side, so half the side leads to
// the centre. The index is not checked and must be 0 to 7, as for kLampColours.
double LampCentreX(int i) {
  return kEq[static_cast<size_t>(i)].x + kEqSize[static_cast<size_t>(i)] / 2.0;
}
double LampCentreY(int i) {
  return kEq[static_cast<size_t>(i)].y + kEqSize[static_cast<size_t>(i)] / 2.0;
}
// The 2.5 leaves room for the bezel, which PaintEqLamp draws at r + 2. With a side of 20 the glass
// has radius 7.5 and the bezel 9.5, half a unit inside the square.
double LampRadius(int i) { return kEqSize[static_cast<size_t>(i)] / 2.0 - 2.5; }

// The frame every mode plate shares: lacquered plate, brass rim, the round-cornered window
// (centred on the speed digit's x) and the key cap with its key name.
struct PlateText {
  const char* key;
  const char* label;
  // The second line of text. The help and speed plates put a further hint here instead of a state.
  const char* state;
};

// Here y is the plate's top, not the window's. The width of 28 is twice the 14 taken off, which
// puts the centre on the digit.
Rect PlateWindow(int y) { return {kSpeedDigit.x - 14.0, y + 9.0, 28, 20}; }

void PaintPlateFrame(cairo_t* cr, const art::FontFaces& fonts, int y, const PlateText& text,
                     bool state_lit) {
  const Rect plate{4, y + 1.0, kPlateW - 8.0, kPlateH - 2.0};
  art::DrawPanel(cr, plate, PlatePanel(5, 1, 0.6));
  // Rivets.
  for (double ry : {plate.y + 6, plate.Bottom() - 6}) {
    art::EllipsePath(cr, 12, ry, 1.6, 1.6);
    Fill(cr, scene::kBrass);
  }
  const Rect window = PlateWindow(y);
  PaintPlateWindow(cr, window);
  // Key cap.
  PaintKeyCap(cr, {fonts.Bold(), 7.5}, {64, y + 9.0, 22, 14}, text.key);
  const art::Font label_font{fonts.Bold(), 7.5};
  art::DrawLabel(cr, label_font, text.label, 92, y + 16.5, art::Align::kLeft,
                 {.fill = Hex(0xd8b070), .tracking = 0.6});
  const art::Font state_font{fonts.Bold(), 8.5};
  art::DrawLabel(
      cr, state_font, text.state, 92, y + 28, art::Align::kLeft,
      {.fill = state_lit ? Hex(0xffd060) : Hex(0x8a7048), .shadow_dy = 1, .shadow_alpha = 0.8});
  // A lit state also gets a faint amber glow over its text. The additive operator is set between
  // save and restore, since it would otherwise change how everything painted later on this context
  // blends.
  if (state_lit) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    art::LightPool(cr, 92 + 24, y + 24.5, 30, 6, scene::kAmber, 0.12);
    cairo_restore(cr);
  }
}

// Equaliser bars in a window: `heights` 0..1 each, lit amber or dim.
void WindowBars(cairo_t* cr, const Rect& w, std::initializer_list<double> heights, double glow) {
  double x = w.x + 5;
  const double bw = (w.w - 10) / heights.size();
  for (double h : heights) {
    // A height of 1 fills the window but for 6 units, so 14 of 20, standing 3 above the lower
    // edge. A height of 0 draws nothing yet still uses up its step, so the other bars keep their
    // places.
    const double bh = (w.h - 6) * h;
    // The gradient runs over this bar's own height, so even a short bar goes from the bright
    // colour at its top to the dark one at its foot.
    auto bar = art::LinearGradient(0, w.Bottom() - 3 - bh, 0, w.Bottom() - 3,
                                   {{0, Hex(0xffe090)}, {1, Hex(0xd06018)}});
    bar.Use(cr);
    cairo_rectangle(cr, x + 0.5, w.Bottom() - 3 - bh, bw - 1.5, bh);
    cairo_fill(cr);
    x += bw;
  }
  if (glow > 0) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    art::LightPool(cr, w.CentreX(), w.CentreY() + 3, w.w / 2, w.h / 2, scene::kAmber, glow);
    cairo_restore(cr);
  }
}

// A small eighth note in a window, as the hidden plate's sign.
void WindowNote(cairo_t* cr, double x, double y, art::Rgb colour) {
  art::EllipsePath(cr, x, y, 3, 2.2);
  Fill(cr, colour);
  cairo_move_to(cr, x + 2.5, y);
  cairo_line_to(cr, x + 2.5, y - 9);
  cairo_curve_to(cr, x + 5, y - 7, x + 7, y - 6, x + 6, y - 3);
  Stroke(cr, colour, 1.2);
}

// Painted from back to front, each disc covering the middle of the one before. The rim has radius
// 61 and the cone 56, which leaves a brass ring 5 wide.
void PaintSpeaker(cairo_t* cr) {
  const double x = kSpeakerX, y = kSpeakerY;
  // Cabinet ring, brass rim, cloth cone with its rings and a brass dust cap.
  art::EllipsePath(cr, x + 2, y + 3, kSpeakerR + 4, kSpeakerR + 4);
  Fill(cr, Hex(0x000000), 0.5);
  art::EllipsePath(cr, x, y, kSpeakerR + 3, kSpeakerR + 3);
  auto rim =
      art::LinearGradient(x - kSpeakerR, y - kSpeakerR, x + kSpeakerR, y + kSpeakerR,
                          {{0, scene::kBrassLight}, {0.45, scene::kBrass}, {1, scene::kBrassDark}});
  rim.Use(cr);
  cairo_fill(cr);
  art::EllipsePath(cr, x, y, kSpeakerR - 2, kSpeakerR - 2);
  auto cone = art::RadialGradient(x - 10, y - 12, 4, x, y, kSpeakerR,
                                  {{0, Hex(0x4a3a2c)}, {0.6, Hex(0x1e1610)}, {1, Hex(0x080504)}});
  cone.Use(cr);
  cairo_fill(cr);
  // Each ring is a dark line and a thinner light one shifted up and left, which makes it look like
  // a groove lit from the same side as the rim and cap.
  for (double r : {kSpeakerR - 10, kSpeakerR - 22, kSpeakerR - 32}) {
    art::EllipsePath(cr, x, y, r, r);
    Stroke(cr, Hex(0x000000), 1.5, 0.5);
    art::EllipsePath(cr, x - 0.6, y - 0.8, r, r);
    Stroke(cr, Hex(0x6a5440), 0.8, 0.35);
  }
  art::EllipsePath(cr, x, y, 15, 15);
  auto cap =
      art::RadialGradient(x - 5, y - 6, 1, x, y, 15,
                          {{0, scene::kBrassLight}, {0.5, scene::kBrass}, {1, scene::kBrassDark}});
  cap.Use(cr);
  cairo_fill(cr);
  art::EllipsePath(cr, x, y, 15, 15);
  Stroke(cr, Hex(0x3a2408), 1);
}

// The curved brass rail that carries the lamps.
void PaintLampRail(cairo_t* cr) {
  for (int i = 0; i < 8; ++i) {
    // Starts 10 above the first lamp, so a short end of the rail shows beyond it; the last line
    // runs on past lamp 7 in the same way.
    if (i == 0) cairo_move_to(cr, LampCentreX(i), LampCentreY(i) - 10);
    cairo_line_to(cr, LampCentreX(i), LampCentreY(i));
  }
  cairo_line_to(cr, LampCentreX(7) + 18, LampCentreY(7) - 6);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  Stroke(cr, Hex(0x000000), 7, 0.6);
  // The same path is laid again for a narrower stroke. Brass 4 wide over black 7 wide leaves a
  // dark edge of 1.5 on either side.
  for (int i = 0; i < 8; ++i) {
    if (i == 0) cairo_move_to(cr, LampCentreX(i), LampCentreY(i) - 10);
    cairo_line_to(cr, LampCentreX(i), LampCentreY(i));
  }
  cairo_line_to(cr, LampCentreX(7) + 18, LampCentreY(7) - 6);
  Stroke(cr, scene::kBrassDark, 4);
  // Back to cairo's default cap, or open lines stroked later on this context would get round ends.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

}  // namespace

void PaintEqLamp(cairo_t* cr, int lamp, Lighting lighting) {
  const double x = LampCentreX(lamp), y = LampCentreY(lamp), r = LampRadius(lamp);
  const art::Rgb colour = kLampColours[static_cast<size_t>(lamp)];
  // Brass bezel, then the glass dome.
  art::EllipsePath(cr, x, y, r + 2, r + 2);
  auto bezel =
      art::LinearGradient(x - r, y - r, x + r, y + r,
                          {{0, scene::kBrassLight}, {0.5, scene::kBrass}, {1, scene::kBrassDark}});
  bezel.Use(cr);
  cairo_fill(cr);
  art::EllipsePath(cr, x, y, r, r);
  // The gradient's inner circle sits up and left of the centre, which makes the dome look round.
  // Unlit glass keeps its hue at 0.32 down to 0.08 of the colour, so the lamps can still be told
  // apart.
  if (lighting == Lighting::kOn) {
    auto dome = art::RadialGradient(x - r * 0.3, y - r * 0.35, r * 0.1, x, y, r,
                                    {{0, Hex(0xfffff0)},
                                     {0.35, art::Mix(colour, Hex(0xffffff), 0.35)},
                                     {1, art::Scale(colour, 0.75)}});
    dome.Use(cr);
  } else {
    auto dome = art::RadialGradient(x - r * 0.3, y - r * 0.35, r * 0.1, x, y, r,
                                    {{0, art::Scale(colour, 0.32)}, {1, art::Scale(colour, 0.08)}});
    dome.Use(cr);
  }
  cairo_fill(cr);
  // The glint of the glass.
  art::EllipsePath(cr, x - r * 0.35, y - r * 0.4, r * 0.3, r * 0.18);
  Fill(cr, Hex(0xffffff), lighting == Lighting::kOn ? 0.8 : 0.25);
  if (lighting == Lighting::kOn) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    art::LightPool(cr, x, y, r + 4, r + 4, colour, 0.45);
    cairo_restore(cr);
  }
}

// State 0, the full band, is the plain setting and leaves the text dim; the other two light it. In
// SOLO just the second bar stands.
void PaintAccompanimentPlate(cairo_t* cr, const art::FontFaces& fonts, int state) {
  static constexpr const char* kStates[3] = {"FULL BAND", "SOFT BAND", "SOLO"};
  PaintPlateFrame(cr, fonts, kAccompY, {"F2", "BAND", kStates[state % 3]}, state != 0);
  const Rect w = PlateWindow(kAccompY);
  if (state == 0) WindowBars(cr, w, {0.7, 1.0, 0.55, 0.85}, 0.15);
  if (state == 1) WindowBars(cr, w, {0.3, 0.45, 0.25, 0.35}, 0.06);
  if (state == 2) {
    WindowBars(cr, w, {0.0, 1.0, 0.0, 0.0}, 0.1);
  }
}

void PaintHiddenPlate(cairo_t* cr, const art::FontFaces& fonts, int state) {
  // Here 0 means on, so the text is lit at 0, the reverse of the accompaniment plate.
  const bool on = state == 0;
  PaintPlateFrame(cr, fonts, kHiddenY, {"F3", "HIDDEN", on ? "ON" : "OFF"}, on);
  const Rect w = PlateWindow(kHiddenY);
  WindowNote(cr, w.x + 9, w.y + 15, Hex(0xffd060));
  WindowNote(cr, w.x + 19, w.y + 12, Hex(0xffd060));
  if (on) {
    // A little curtain drawn over the notes.
    cairo_save(cr);
    // The clip repeats the rounded window, radius 3, so the curtain's square corners don't cover
    // the rim. The restore below lifts it again.
    art::RoundedRectPath(cr, w, 3);
    cairo_clip(cr);
    auto curtain = art::LinearGradient(
        w.x, 0, w.Right(), 0, {{0, Hex(0x501018)}, {0.5, Hex(0xa02838)}, {1, Hex(0x501018)}});
    curtain.Use(cr);
    // The curtain hangs 0.62 × 20 = 12.4 down. It hides the stems, but the left note's head,
    // centred at 15, still shows below it.
    cairo_rectangle(cr, w.x, w.y, w.w, w.h * 0.62);
    cairo_fill(cr);
    cairo_move_to(cr, w.x, w.y + w.h * 0.62 + 0.5);
    cairo_line_to(cr, w.Right(), w.y + w.h * 0.62 + 0.5);
    Stroke(cr, scene::kBrass, 1);
    cairo_restore(cr);
  }
}

void PaintHelpPlate(cairo_t* cr, const art::FontFaces& fonts, int variant) {
  static constexpr PlateText kHelp[3] = {
      {"F5", "JUDGE TEXT", "F6  LEVEL BARS"},
      {"F1", "SONG LIST", "ESC  LEAVE"},
      {"\xe2\x86\x90\xe2\x86\x92", "VOLUME", "\xe2\x86\x91\xe2\x86\x93  SPEED"},
  };
  PaintPlateFrame(cr, fonts, kPanelY, kHelp[variant % 3], false);
  const Rect w = PlateWindow(kPanelY);
  // A star in the window: the judgement display.
  const double cx = w.CentreX(), cy = w.CentreY();
  for (int i = 0; i < 10; ++i) {
    // Ten points 36 degrees apart take turns between radius 8 and 3.2, which gives five tips. As y
    // grows downwards, -M_PI / 2 points up: point 0 is (cx, cy - 8) and point 1 about (cx + 1.9,
    // cy - 2.6).
    const double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? 3.2 : 8;
    if (i == 0)
      cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    else
      cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  cairo_close_path(cr);
  auto star = art::LinearGradient(0, cy - 8, 0, cy + 8, {{0, Hex(0xfff0a0)}, {1, Hex(0xd08020)}});
  star.Use(cr);
  cairo_fill(cr);
}

// The window stays empty, ready for the speed digit at kSpeedDigit.
void PaintSpeedPlate(cairo_t* cr, const art::FontFaces& fonts) {
  PaintPlateFrame(cr, fonts, kSpeedY, {"\xe2\x86\x91\xe2\x86\x93", "SPEED", "UP / DOWN"}, false);
}

// The order matters: the warm light lies under everything, and the lamps must follow the rail,
// which runs through their centres.
void PaintLeftWing(cairo_t* cr, const art::FontFaces& fonts) {
  art::LightPool(cr, kSpeakerX, kSpeakerY, 110, 100, Hex(0x2a1408), 0.5);
  PaintSpeaker(cr);
  PaintLampRail(cr);
  for (int i = 0; i < 8; ++i) PaintEqLamp(cr, i, Lighting::kOff);
  const art::Font font{fonts.Bold(), 7};
  art::DrawLabel(cr, font, "LEVEL", LampCentreX(0) + 12, LampCentreY(0) - 1, art::Align::kLeft,
                 {.fill = Hex(0x9a7a48), .tracking = 1});
  PaintDesk(cr, 0, 196, 0);
}

}  // namespace tam::tools::artgen::game
