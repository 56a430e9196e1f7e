/*
 * Paints the main menu picture and its separate parts with cairo, straight onto the context the
 * caller passes in. PaintMainMenuScene builds the resting picture from back to front and calls
 * PaintInfoScreen and PaintPlate with Lighting::kOff; called with kOn, the same two painters give
 * the lit look at the same coordinates. PlateRect holds the plate geometry, so both states of a
 * plate line up. Nothing is remembered between calls, but the painters share the context's path,
 * clip and operator, so the order of steps matters, and changes of clip or operator sit between a
 * save and a restore.
 */
#include "main_menu_scene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "art/text.h"
#include "main_menu_parts.h"
#include "scene_kit.h"

namespace tam::tools::artgen {
namespace {

using art::Align;
using art::Rect;
using art::SetSource;
using namespace scene;

// Builds the title from text outlines rather than drawn text, so one shape can be stroked for the
// halo, filled with a gradient and then edged. PaintInfoScreen calls it after the marquee's back
// and bulbs, so the letters lie on top of both.
void PaintMarqueeTitle(cairo_t* cr, const art::FontFaces& fonts, Lighting lighting) {
  const bool lit = lighting == Lighting::kOn;
  const art::Font font{fonts.Bold(), 23};
  const double baseline = 82, centre = (kLogoX + kLogoX + kLogoW) / 2.0;
  if (lit) {
    // The halo is three strokes of the same outline, 12, 8 and 4 wide, each at alpha 0.16. They
    // overlap near the letters: up to 2 pixels out all three add up to about 0.41, up to 4 pixels
    // two give about 0.29, and the outermost 2 pixels get 0.16.
    for (int i = 3; i >= 1; --i) {
      cairo_new_path(cr);
      art::TextPath(cr, font, "TAMBALA", centre, baseline, Align::kCentre, 0.5);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      SetSource(cr, kAmber, 0.16);
      cairo_set_line_width(cr, i * 4.0);
      cairo_stroke(cr);
    }
  }
  cairo_new_path(cr);
  art::TextPath(cr, font, "TAMBALA", centre, baseline, Align::kCentre, 0.5);
  if (lit) {
    auto fill = art::LinearGradient(0, baseline - 20, 0, baseline,
                                    {{0, Hex(0xfffbe8)}, {0.5, Hex(0xffe08a)}, {1, Hex(0xf0a030)}});
    fill.Use(cr);
  } else {
    auto fill = art::LinearGradient(0, baseline - 20, 0, baseline,
                                    {{0, Hex(0x8a6a34)}, {1, Hex(0x4a3414)}});
    fill.Use(cr);
  }
  // The path is kept after the fill because the edge line below strokes the same letters.
  cairo_fill_preserve(cr);
  Stroke(cr, lit ? Hex(0x5a2a04) : Hex(0x1a0e06), 1);
}

}  // namespace

// Works from the outside in: casing, marquee, then window, each covering part of the one before.
// The lighting changes colours and what the glass shows, never the geometry, so a lit screen fits
// exactly over an unlit one.
void PaintInfoScreen(cairo_t* cr, const art::FontFaces& fonts, Lighting lighting) {
  const bool lit = lighting == Lighting::kOn;
  const Rect box{kLogoX + 0.5, kLogoY + 0.5, kLogoW - 1.0, kLogoH - 1.0};
  // Casing: dark lacquer with a brass frame.
  art::RoundedRectPath(cr, box, 7);
  auto casing = art::LinearGradient(
      0, box.y, 0, box.Bottom(), {{0, Hex(0x2a1a10)}, {0.45, Hex(0x1a100a)}, {1, Hex(0x0e0806)}});
  casing.Use(cr);
  cairo_fill_preserve(cr);
  Stroke(cr, kBrass, 2);
  art::RoundedRectPath(cr, box.Inset(3), 5);
  Stroke(cr, kBrassDark, 1);

  // Marquee with a border of bulbs.
  const Rect marquee{kLogoX + 10.0, kLogoY + 10.0, kLogoW - 20.0, 84};
  art::RoundedRectPath(cr, marquee, 5);
  const art::Rgb back_top = lit ? Hex(0x5a1a0c) : Hex(0x200c08);
  const art::Rgb back_bottom = lit ? Hex(0x2a0806) : Hex(0x100604);
  auto back =
      art::LinearGradient(0, marquee.y, 0, marquee.Bottom(), {{0, back_top}, {1, back_bottom}});
  back.Use(cr);
  cairo_fill(cr);
  if (lit) art::LightPool(cr, marquee.CentreX(), marquee.CentreY(), 80, 40, kAmber, 0.25);
  const double step = 10.5;
  // Draws one bulb at a centre point. When lit, the gradient's inner circle sits 0.6 up and to the
  // left, which makes the bulb look round, and the light pool comes last so that it spills over
  // the bulb and the marquee. Unlit, a small pale dot at the same offset stands in for the glint.
  auto bulb = [&](double x, double y) {
    art::EllipsePath(cr, x, y, 2.3, 2.3);
    if (lit) {
      auto glow = art::RadialGradient(x - 0.6, y - 0.6, 0, x, y, 2.3,
                                      {{0, Hex(0xfffbe8)}, {1, Hex(0xffb040)}});
      glow.Use(cr);
      cairo_fill(cr);
      art::LightPool(cr, x, y, 5, 5, kAmber, 0.35);
    } else {
      Fill(cr, Hex(0x3a2a1a));
      art::EllipsePath(cr, x - 0.6, y - 0.6, 0.8, 0.8);
      Fill(cr, Hex(0x8a7a5a), 0.6);
    }
  };
  for (double x = marquee.x + 6; x <= marquee.Right() - 5; x += step) {
    bulb(x, marquee.y + 5);
    bulb(x, marquee.Bottom() - 5);
  }
  // The side columns start one step below the top row and stop short of the bottom row, so the
  // corners are not drawn twice. Measured from the marquee's top, the bulbs fall at 15.5, 26,
  // 36.5, 47, 57.5 and 68; the next, at 78.5, would land almost on the bottom row at 79.
  for (double y = marquee.y + 5 + step; y < marquee.Bottom() - 8; y += step) {
    bulb(marquee.x + 6, y);
    bulb(marquee.Right() - 6, y);
  }
  PaintMarqueeTitle(cr, fonts, lighting);
  const art::Font small{fonts.Bold(), 7.5};
  art::DrawLabel(cr, small, lit ? "NOW ON STAGE" : "TONIGHT", marquee.CentreX(), marquee.y + 26,
                 Align::kCentre, {.fill = lit ? Hex(0xffe2a0) : Hex(0x6a5030), .tracking = 1.5});

  // The window: dark glass, with an amber grid when it is on.
  const Rect window{kScreenLeft - 3.0, kScreenTop - 3.0, kScreenRight - kScreenLeft + 6.0,
                    kScreenBottom - kScreenTop + 6.0};
  art::RoundedRectPath(cr, window, 3);
  Fill(cr, Hex(0x050302));
  art::RoundedRectPath(cr, window, 3);
  Stroke(cr, kBrassDark, 1.5);
  const Rect glass{kScreenLeft + 0.0, kScreenTop + 0.0, kScreenRight - kScreenLeft + 0.0,
                   kScreenBottom - kScreenTop + 0.0};
  // The clip holds the grid, waveform and reflection inside the glass and limits the cairo_paint
  // calls to it. The restore at the end lifts it again; without that, whatever the caller draws
  // next would be cut off.
  cairo_save(cr);
  cairo_rectangle(cr, glass.x, glass.y, glass.w, glass.h);
  cairo_clip(cr);
  if (lit) {
    cairo_set_source_rgb(cr, 0.035, 0.02, 0.012);
    cairo_paint(cr);
    // Lines start half a cell in, at 8, and repeat every 16. The extra 0.5 centres a one pixel
    // line on a pixel column instead of smearing it over two.
    for (double x = glass.x + 8; x < glass.Right(); x += 16) {
      cairo_move_to(cr, x + 0.5, glass.y);
      cairo_line_to(cr, x + 0.5, glass.Bottom());
    }
    for (double y = glass.y + 8; y < glass.Bottom(); y += 16) {
      cairo_move_to(cr, glass.x, y + 0.5);
      cairo_line_to(cr, glass.Right(), y + 0.5);
    }
    Stroke(cr, Hex(0x1e0c04), 1);
    // A faint waveform across the middle, like a scope at rest.
    for (double x = glass.x; x <= glass.Right(); x += 1) {
      const double t = (x - glass.x) / glass.w;
      const double y =
          glass.CentreY() + 10 * std::sin(t * 6 * M_PI) * std::exp(-3 * std::fabs(t - 0.5));
      // The exact comparison is sound because x starts as a copy of glass.x, so just the first
      // pass starts the path.
      if (x == glass.x)
        cairo_move_to(cr, x, y);
      else
        cairo_line_to(cr, x, y);
    }
    Stroke(cr, Hex(0x4a2208), 1.2);
  } else {
    auto dark = art::LinearGradient(glass.x, glass.y, glass.Right(), glass.Bottom(),
                                    {{0, Hex(0x1a1a1c)}, {1, Hex(0x08080a)}});
    dark.Use(cr);
    cairo_paint(cr);
  }
  // A reflection across the glass.
  Polygon(cr, {{glass.x, glass.y + 30},
               {glass.x + 40, glass.y},
               {glass.x + 70, glass.y},
               {glass.x, glass.y + 58}});
  Fill(cr, Hex(0xffffff), lit ? 0.03 : 0.06);
  cairo_restore(cr);
}

// Shrinks the highlight area by the margin on all four sides. A highlight 40 high gives a plate 30
// high; one 24 high uses the smaller margin and gives 18, which PaintPlate then draws without
// screws.
art::Rect PlateRect(const MenuButton& b) {
  // The glow needs a few pixels round the plate inside the highlight picture.
  const double margin = b.highlight_h >= 30 ? 5 : 3;
  return {b.highlight_x + margin, b.highlight_y + margin, b.highlight_w - 2 * margin,
          b.highlight_h - 2 * margin};
}

// Fits the label first, then paints the glow or shadow, the plate and the text in that order. The
// chosen size and tracking are used for both states, so the label does not shift when the plate
// lights up.
void PaintPlate(cairo_t* cr, const art::FontFaces& fonts, const MenuButton& button,
                Lighting lighting) {
  const bool lit = lighting == Lighting::kOn;
  const Rect plate = PlateRect(button);
  // The largest size up to 62% of the plate's height whose text leaves room for the screws.
  double size = std::min(plate.h * 0.62, 19.0);
  double tracking = 0;
  const bool screws = plate.h >= 20;
  const double room = screws ? plate.w - 2 * (plate.h * 0.16 + 3) : plate.w - 6;
  // Steps down a quarter point at a time until the text fits. A plate 30 high starts at 18.6 and
  // keeps 7.8 pixels clear at each end for its screws. Tracking is set again on each pass, since
  // it drops from 1 to 0.3 below size 12, and the last value is the one drawn. At size 6 or less
  // the loop ends even if the label is still too wide.
  for (;; size -= 0.25) {
    tracking = size >= 12 ? 1 : 0.3;
    if (size <= 6 ||
        art::MeasureText(cr, {fonts.Bold(), size}, button.label, tracking).width <= room)
      break;
  }
  const art::Font font{fonts.Bold(), size};
  if (lit) {
    cairo_save(cr);
    // Adding light brightens what is already there instead of covering it. The glow reaches 2
    // pixels beyond the plate, which stays within even the 3 pixel margin of PlateRect. The
    // operator must be restored before the plate, or the plate would be added to the background
    // too.
    cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    art::RoundedRectPath(cr, plate.Inset(-2), 5);
    SetSource(cr, kAmber, 0.35);
    cairo_fill(cr);
    cairo_restore(cr);
    art::DrawPlate(cr, plate,
                   {.light = Hex(0xfffbe6),
                    .mid = Hex(0xffc850),
                    .dark = Hex(0xa86414),
                    .radius = 3,
                    .screws = screws});
  } else {
    art::RoundedRectPath(cr, {plate.x + 1.5, plate.y + 2, plate.w, plate.h}, 3);
    Fill(cr, Hex(0x000000), 0.6);
    art::DrawPlate(cr, plate,
                   {.light = Hex(0xf0d08a),
                    .mid = Hex(0xb08434),
                    .dark = Hex(0x4a3010),
                    .radius = 3,
                    .screws = screws});
  }
  const double baseline = art::BaselineForCentre(cr, font, button.label, plate.CentreY() - 0.5);
  if (lit) {
    art::DrawLabel(cr, font, button.label, plate.CentreX(), baseline, Align::kCentre,
                   {.fill = Hex(0x3a1400),
                    .shadow_dx = 0,
                    .shadow_dy = 1,
                    .shadow_alpha = 0.5,
                    .shadow = Hex(0xffffff),
                    .tracking = tracking});
  } else {
    art::DrawLabel(cr, font, button.label, plate.CentreX(), baseline, Align::kCentre,
                   {.fill = Hex(0x1e1004),
                    .shadow_dx = 0,
                    .shadow_dy = 1,
                    .shadow_alpha = 0.45,
                    .shadow = Hex(0xffe8b0),
                    .tracking = tracking});
  }
}

void PaintPlayCaption(cairo_t* cr, const art::FontFaces& fonts) {
  const art::Font font{fonts.Bold(), 9};
  const std::string text = "PICK A SONG AND PLAY";
  const double tracking = 0.4;
  const art::TextBox box = art::MeasureText(cr, font, text, tracking);
  // Banner: the words plus a play triangle, centred under the screen.
  const double width = box.advance + 30, centre = kLogo2X + kLogo2W / 2.0;
  // Left edge and width are rounded, then moved by half a pixel, so the banner's sides stay
  // equally sharp whatever the text measures. With a centre of 100 and a width of 151.3, the left
  // edge becomes 24.5 and the width 151.
  const Rect banner{std::round(centre - width / 2) + 0.5, kLogo2Y + 10.5, std::round(width), 21};
  // Two cords from the bottom of the screen, each with a brass ring.
  for (double x : {banner.x + 14, banner.Right() - 14}) {
    cairo_move_to(cr, x, kLogo2Y + 2);
    cairo_line_to(cr, x, banner.y);
    Stroke(cr, Hex(0x8a7a60), 1.2);
    art::EllipsePath(cr, x, kLogo2Y + 4, 2, 2);
    Stroke(cr, kBrassLight, 1);
  }
  art::DrawPanel(cr, banner,
                 {.top = Hex(0x6a1a10),
                  .bottom = Hex(0x2a0806),
                  .border = kBrass,
                  .highlight = Hex(0xffd8a0),
                  .radius = 4,
                  .border_width = 1.5,
                  .highlight_alpha = 0.5,
                  .shadow_offset = 2,
                  .shadow_alpha = 0.6});
  // The 30 pixels added to the text width are used here: the triangle takes 8 to 14 from the left
  // edge, the words start at 20, and 10 remain on the right.
  const double text_x = banner.x + 20;
  const double baseline = art::BaselineForCentre(cr, font, text, banner.CentreY());
  art::DrawLabel(cr, font, text, text_x, baseline, Align::kLeft,
                 {.fill = Hex(0xffe6a0),
                  .outline = Hex(0x2a0800),
                  .outline_width = 0.5,
                  .tracking = tracking});
  const double tx = banner.x + 8;
  Polygon(cr, {{tx, banner.CentreY() - 4}, {tx + 6, banner.CentreY()}, {tx, banner.CentreY() + 4}});
  Fill(cr, Hex(0xffc040));
}

void PaintTutorialHint(cairo_t* cr, const art::FontFaces& fonts) {
  // A paper speech bubble whose tail points at the music stand.
  const Rect bubble{kLogo3X + 16.0, kLogo3Y + 3.0, 100, 44};
  art::RoundedRectPath(cr, {bubble.x + 2, bubble.y + 3, bubble.w, bubble.h}, 9);
  Fill(cr, Hex(0x000000), 0.55);
  art::RoundedRectPath(cr, bubble, 9);
  // The tail is a second closed shape in the same path, filled together with the bubble so the
  // paper gradient runs on without a seam. Its root lies 4 pixels inside the bubble's edge to
  // leave no gap.
  cairo_move_to(cr, bubble.Right() - 4, bubble.y + 16);
  cairo_line_to(cr, bubble.Right() + 10, bubble.y + 30);
  cairo_line_to(cr, bubble.Right() - 4, bubble.y + 28);
  cairo_close_path(cr);
  auto paper = art::LinearGradient(0, bubble.y, 0, bubble.Bottom(),
                                   {{0, Hex(0xfff4d8)}, {1, Hex(0xe8d2a4)}});
  paper.Use(cr);
  cairo_fill(cr);
  art::RoundedRectPath(cr, bubble, 9);
  Stroke(cr, kBrassDark, 1.5);
  const art::Font big{fonts.Bold(), 10};
  const art::Font small{fonts.Regular(), 8.5};
  art::DrawLabel(cr, big, "LEARN TO PLAY", bubble.CentreX(), bubble.y + 18, Align::kCentre,
                 {.fill = Hex(0x4a1a04)});
  art::DrawLabel(cr, small, "step by step,", bubble.CentreX(), bubble.y + 29, Align::kCentre,
                 {.fill = kInk});
  art::DrawLabel(cr, small, "with a guide", bubble.CentreX(), bubble.y + 39, Align::kCentre,
                 {.fill = kInk});
}

void PaintPointer(cairo_t* cr) {
  // A classic arrow: brass body with a dark outline; the tip is the hot spot at (0, 0).
  auto arrow = [&] {
    cairo_move_to(cr, 1, 1);
    cairo_line_to(cr, 1, 19);
    cairo_line_to(cr, 5.5, 14.5);
    cairo_line_to(cr, 9, 22);
    cairo_line_to(cr, 12, 20.5);
    cairo_line_to(cr, 8.5, 13.5);
    cairo_line_to(cr, 14.5, 13.5);
    cairo_close_path(cr);
  };
  // The outline is stroked first and the body filled over its inner half, leaving one dark pixel
  // outside the shape. The arrow is traced twice because cairo_stroke clears the path.
  arrow();
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  SetSource(cr, Hex(0x140a04));
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  arrow();
  auto body = art::LinearGradient(0, 0, 12, 20,
                                  {{0, Hex(0xfff6d8)}, {0.5, Hex(0xf0c060)}, {1, Hex(0xa06820)}});
  body.Use(cr);
  cairo_fill(cr);
}

// Each layer covers the ends or edges of the one before, so the order is fixed: the cables run 2
// pixels into the info screen, which then hides their ends.
void PaintMainMenuScene(cairo_t* cr, const art::FontFaces& fonts) {
  scene::PaintRoom(cr);
  // Cables holding the info screen.
  for (double x : {kLogoX + 30.0, kLogoX + kLogoW - 30.0}) {
    cairo_move_to(cr, x, 28);
    cairo_line_to(cr, x, kLogoY + 2.0);
    Stroke(cr, Hex(0x6a6258), 1);
  }
  PaintInfoScreen(cr, fonts, Lighting::kOff);
  scene::PaintProps(cr, fonts);
  for (const auto& button : kMenuButtons) PaintPlate(cr, fonts, button, Lighting::kOff);
  // Darken the corners a little to hold the eye on the stage.
  auto vignette = art::RadialGradient(320, 260, 200, 320, 260, 460,
                                      {{0, Hex(0x000000), 0}, {1, Hex(0x000000), 0.55}});
  vignette.Use(cr);
  cairo_paint(cr);
}

}  // namespace tam::tools::artgen
