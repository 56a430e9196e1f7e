/*
 * Draws the right-hand third of the game screen, and two pieces that can also be painted by
 * themselves: a row of gauge segments and the speech balloon. PaintRightWing runs the painters
 * from back to front on one cairo context, so whatever comes later covers what came before.
 * Positions come from the layout constants or are fixed screen coordinates, and nothing is
 * remembered between calls. Cairo's own state is shared, so steps that switch to additive blending
 * are wrapped in save and restore.
 */
#include <cmath>

#include "art/shapes.h"
#include "art/text.h"
#include "game_layout.h"
#include "game_scene.h"
#include "scene_kit.h"

namespace tam::tools::artgen::game {
namespace {

using art::Rect;
using art::SetSource;
using scene::Fill;
using scene::Hex;
using scene::Stroke;

// The podium is centred under the mascot picture. Its top disc is centred 4 pixels above the
// picture's bottom edge and reaches 6 pixels below that centre, so the bottom edge falls on the
// front half of the disc.
constexpr double kPodiumX = kMascotX + kMascotW / 2.0, kPodiumY = kMascotY + kMascotH - 4;

// The marquee round the song title: a brass frame with bulbs and a black window, dark enough
// for the white title and its black shadow.
void PaintTitleMarquee(cairo_t* cr) {
  // The window follows the title's layout bounds, and the negative inset grows it by 6 pixels on
  // each side to make the frame.
  const Rect window{kTitleLeft, kTitleTop, kTitleRight - kTitleLeft, kTitleCopyBottom - kTitleTop};
  const Rect frame = window.Inset(-6);
  art::DrawPanel(cr, frame,
                 {.top = Hex(0x6a4a1c),
                  .bottom = Hex(0x2a1a08),
                  .border = Hex(0xc8973c),
                  .radius = 5,
                  .border_width = 1.5,
                  .shadow_offset = 2});
  // Bulbs sit in the middle of the 6-pixel band above and below the window. With radius 1.8 they
  // cover 1.2 to 4.8 pixels of it, just clear of the window's dark rim, which begins at 5.
  for (double x = frame.x + 6; x < frame.Right() - 3; x += 10) {
    for (double y : {frame.y + 3, frame.Bottom() - 3}) {
      art::EllipsePath(cr, x, y, 1.8, 1.8);
      Fill(cr, Hex(0xffe6a0));
    }
  }
  // Additive blending lets the glow brighten the brass instead of painting over it. The restore is
  // needed before the window, which would otherwise be added to the frame and not darken it.
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  for (double y : {frame.y + 3, frame.Bottom() - 3}) {
    art::LightPool(cr, frame.CentreX(), y, frame.w / 2, 4, scene::kAmber, 0.25);
  }
  cairo_restore(cr);
  // The rim is one pixel larger than the window on each side. The glass then covers all but that
  // pixel, along with any bulb glow that reached inwards.
  cairo_rectangle(cr, window.x - 1, window.y - 1, window.w + 2, window.h + 2);
  Fill(cr, Hex(0x3a2408));
  auto glass = art::LinearGradient(0, window.y, 0, window.Bottom(),
                                   {{0, Hex(0x0e0a10)}, {1, Hex(0x06040a)}});
  glass.Use(cr);
  cairo_rectangle(cr, window.x, window.y, window.w, window.h);
  cairo_fill(cr);
}

// The three gauges on one panel, labelled on the left.
void PaintGaugePanel(cairo_t* cr, const art::FontFaces& fonts) {
  // The height runs from 6 pixels above the first gauge to 6 below the third, so the panel follows
  // when the rows in kGaugeY move.
  const Rect panel{431, kGaugeY[0] - 6.0, 190, kGaugeY[2] + kGaugeH + 6.0 - (kGaugeY[0] - 6.0)};
  art::DrawPanel(cr, panel,
                 {.top = Hex(0x2a1c12),
                  .bottom = Hex(0x120a06),
                  .border = Hex(0x8a6a30),
                  .radius = 5,
                  .border_width = 1.5,
                  .highlight_alpha = 0.2,
                  .shadow_offset = 2});
  const art::Font font{fonts.Bold(), 7.5};
  static constexpr const char* kLabels[3] = {"SONG", "TEMPO", "VOLUME"};
  for (size_t i = 0; i < 3; ++i) {
    const double y = kGaugeY[i];
    // Labels end 6 pixels left of the gauge. The recess starts 2 pixels left of it, which leaves a
    // gap of 4.
    art::DrawLabel(cr, font, kLabels[i], kGaugeX - 6, y + 9.5, art::Align::kRight,
                   {.fill = Hex(0xd8b070), .shadow_dy = 1, .shadow_alpha = 0.8, .tracking = 0.5});
    PaintGaugeSegments(cr, kGaugeY[i], Lighting::kOff);
  }
}

// A round drum riser the mascot stands on, lit from above.
void PaintPodium(cairo_t* cr) {
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  // The cone widens from 20 pixels at the top of the screen to 104 at the podium, and gains
  // strength on the way down, from nothing to 0.12.
  scene::Polygon(cr, {{kPodiumX - 10, 0},
                      {kPodiumX + 10, 0},
                      {kPodiumX + 52, kPodiumY},
                      {kPodiumX - 52, kPodiumY}});
  auto cone = art::LinearGradient(
      0, 0, 0, kPodiumY,
      {{0, scene::kWarmLight, 0.0}, {0.55, scene::kAmber, 0.03}, {1, scene::kAmber, 0.12}});
  cone.Use(cr);
  cairo_fill(cr);
  art::LightPool(cr, kPodiumX, kPodiumY - 20, 60, 38, scene::kAmber, 0.16);
  cairo_restore(cr);
  const double rx = 44, ry = 6, depth = 5;
  // The drum's side is a band 5 pixels deep with an ellipse at its foot. The top disc is painted
  // afterwards and hides the band's straight upper edge.
  cairo_rectangle(cr, kPodiumX - rx, kPodiumY, 2 * rx, depth);
  art::EllipsePath(cr, kPodiumX, kPodiumY + depth, rx, ry);
  auto side = art::LinearGradient(kPodiumX - rx, 0, kPodiumX + rx, 0,
                                  {{0, Hex(0x2a160a)}, {0.4, Hex(0x7a4620)}, {1, Hex(0x1a0c06)}});
  side.Use(cr);
  cairo_fill(cr);
  art::EllipsePath(cr, kPodiumX, kPodiumY, rx, ry);
  auto top = art::RadialGradient(kPodiumX, kPodiumY - 2, 4, kPodiumX, kPodiumY, rx,
                                 {{0, Hex(0x8a5a30)}, {1, Hex(0x3a2010)}});
  top.Use(cr);
  cairo_fill(cr);
  art::EllipsePath(cr, kPodiumX, kPodiumY, rx, ry);
  Stroke(cr, scene::kBrass, 1.2);
  // A cubic curve with level ends reaches three quarters of the way to its control points. From
  // kPodiumY + 4 towards kPodiumY + 12.8 it therefore bottoms out at kPodiumY + 10.6, close to the
  // side's lowest point at kPodiumY + 11.
  cairo_move_to(cr, kPodiumX - rx, kPodiumY + depth - 1);
  cairo_curve_to(cr, kPodiumX - rx, kPodiumY + depth + ry * 1.3, kPodiumX + rx,
                 kPodiumY + depth + ry * 1.3, kPodiumX + rx, kPodiumY + depth - 1);
  Stroke(cr, scene::kBrass, 1.2);
}

// The dark plate under the character's name, and the strip for the player's name.
void PaintNamePlates(cairo_t* cr) {
  // The plate extends 46 pixels to either side of kCharacterName.x, so that coordinate is the
  // middle of the name and not its left edge.
  const Rect plate{kCharacterName.x - 46.0, kCharacterName.y - 4.0, 92, 16};
  art::DrawPanel(cr, plate,
                 {.top = Hex(0x1e140c),
                  .bottom = Hex(0x0a0604),
                  .border = Hex(0xc8973c),
                  .radius = 4,
                  .border_width = 1.2,
                  .highlight_alpha = 0.2,
                  .shadow_offset = 1});
  for (double x : {plate.x + 4, plate.Right() - 4}) {
    art::EllipsePath(cr, x, plate.CentreY(), 1.4, 1.4);
    Fill(cr, scene::kBrass);
  }
}

}  // namespace

// Unlit and lit segments use the same rectangles without antialiasing, so a lit bar covers the
// unlit track to the pixel. Only the unlit call paints the recess; a lit call leaves the gaps
// between segments as they were.
void PaintGaugeSegments(cairo_t* cr, int y, Lighting lighting) {
  // A recess along the whole gauge, then eleven segments of kGaugeStep pixels (8 lit, 2 gap).
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  if (lighting == Lighting::kOff) {
    cairo_rectangle(cr, kGaugeX - 2, y - 1, kGaugeW + 4, kGaugeH + 2);
    Fill(cr, Hex(0x040302));
  }
  for (int k = 0; k * kGaugeStep < kGaugeW; ++k) {
    const double x = kGaugeX + k * kGaugeStep;
    if (lighting == Lighting::kOff) {
      cairo_rectangle(cr, x, y, 8, kGaugeH);
      Fill(cr, Hex(0x2a1c10));
      cairo_rectangle(cr, x, y, 8, 1);
      Fill(cr, Hex(0x3e2c1a));
    } else {
      // Runs from yellow at the first segment to orange at the eleventh, where k = 10 gives t = 1.
      // The sixth, k = 5, lies halfway. A gauge with more segments would need another divisor to
      // keep t within 0 to 1.
      const double t = k / 10.0;
      const art::Rgb c = art::Mix(Hex(0xffd860), Hex(0xff6830), t);
      auto face = art::LinearGradient(
          0, y, 0, y + kGaugeH,
          {{0, art::Mix(c, Hex(0xffffff), 0.55)}, {0.5, c}, {1, art::Scale(c, 0.7)}});
      face.Use(cr);
      cairo_rectangle(cr, x, y, 8, kGaugeH);
      cairo_fill(cr);
    }
  }
  // Sets cairo's default, not the mode the caller had before.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
}

void PaintBalloon(cairo_t* cr) {
  // A dark glass speech bubble with a brass rim; its tail points down at the mascot.
  const Rect body{kBalloonX + 2.0, kBalloonY + 2.0, kBalloonW - 4.0, 76};
  // The tail leans: its base runs from 16 pixels left of the tip to 4 pixels right of it.
  const double tip_x = kMascotX + 56.0, tip_y = kBalloonY + kBalloonH - 3.0;
  auto path = [&] {
    art::RoundedRectPath(cr, body, 16);
    cairo_move_to(cr, tip_x - 16, body.Bottom() - 2);
    cairo_curve_to(cr, tip_x - 8, body.Bottom() + 6, tip_x - 2, tip_y - 6, tip_x, tip_y);
    cairo_curve_to(cr, tip_x + 2, tip_y - 8, tip_x + 4, body.Bottom() + 2, tip_x + 4,
                   body.Bottom() - 2);
    cairo_close_path(cr);
  };
  path();
  auto fill = art::LinearGradient(0, body.y, 0, body.Bottom(),
                                  {{0, Hex(0x241a16)}, {0.25, Hex(0x120c0a)}, {1, Hex(0x080506)}});
  fill.Use(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_fill(cr);
  // Filling consumed the path, so it is built again for the rim. Half of the 2-pixel stroke falls
  // outside the body, within the 2-pixel margin left at the balloon's sides and top.
  path();
  Stroke(cr, scene::kBrass, 2);
  // The radius shrinks by the same 2.5 as the rectangle, which keeps the inner line parallel to
  // the rim round the corners.
  art::RoundedRectPath(cr, body.Inset(2.5), 13.5);
  Stroke(cr, scene::kBrassLight, 0.8, 0.35);
}

void PaintRightWing(cairo_t* cr, const art::FontFaces& fonts) {
  PaintPodium(cr);  // first: its light cone passes behind the panels
  PaintTitleMarquee(cr);
  PaintGaugePanel(cr, fonts);
  PaintNamePlates(cr);
  // Begins at the gauge panel's left edge and ends at the screen's right edge; first slot 1
  // selects the odd part slots.
  PaintDesk(cr, 431, 640, 1);
}

}  // namespace tam::tools::artgen::game
