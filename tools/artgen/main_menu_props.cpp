/*
 * Paints the five objects that serve as main menu buttons, together with the risers, landings and
 * stairs they stand on, using one shared cairo context. PaintProps calls one painter per button,
 * and each lays down its support first, then the object, then light over it. The context carries
 * the current path and clip from call to call, so a shape has to be filled or stroked before the
 * next begins, and each clip sits between a save and a restore. Positions are literal screen
 * coordinates, to be kept in step by hand with the hit rectangles in main_menu_layout.h.
 */
#include <cmath>

#include "art/random.h"
#include "art/text.h"
#include "main_menu_parts.h"
#include "scene_kit.h"

namespace tam::tools::artgen::scene {
namespace {

using art::Align;
using art::Mix;
using art::Rect;
using art::SetSource;

// A round drum-shaped riser: top ellipse centred on (cx, top) with radii rx, ry, side `depth`.
void PaintDrumRiser(cairo_t* cr, double cx, double top, double rx, double ry, double depth,
                    uint32_t seed) {
  // Side.
  cairo_move_to(cr, cx - rx, top);
  // The outline goes down the left edge, along the near half of the bottom ellipse, up the right
  // edge and back along the near half of the top one. With y growing downwards both arcs pass
  // through their lowest point, so the riser ends at top + depth + ry: 300 + 46 + 13 = 359 for
  // Play, whose hit rectangle ends at 360.
  cairo_line_to(cr, cx - rx, top + depth);
  cairo_save(cr);
  cairo_translate(cr, cx, top + depth);
  // Only the unit arc is built under this scale. The restore drops the scale but keeps the path,
  // so later strokes have an even width. Neither radius may be zero, as cairo puts the context
  // into an error state for a matrix it can't invert.
  cairo_scale(cr, rx, ry);
  cairo_arc_negative(cr, 0, 0, 1, M_PI, 0);
  cairo_restore(cr);
  cairo_line_to(cr, cx + rx, top);
  cairo_save(cr);
  cairo_translate(cr, cx, top);
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, 0, M_PI);
  cairo_restore(cr);
  cairo_close_path(cr);
  auto side = art::LinearGradient(cx - rx, 0, cx + rx, 0,
                                  {{0, kWoodDark},
                                   {0.3, kWood},
                                   {0.45, Mix(kWood, kWoodLight, 0.5)},
                                   {0.75, kWood},
                                   {1, kWoodDark}});
  side.Use(cr);
  // The path is kept because the same outline becomes the clip for the grain, hoops and laces.
  cairo_fill_preserve(cr);
  cairo_save(cr);
  cairo_clip(cr);
  WoodGrain(cr, {cx - rx, top - ry, 2 * rx, depth + 2 * ry}, Grain::kVertical, seed, 0.25);
  // Laced rope zig-zag between two brass hoops, as on a drum.
  const double hoop1 = top + 4, hoop2 = top + depth - 5;
  for (double y : {hoop1, hoop2}) {
    cairo_save(cr);
    cairo_translate(cr, cx, y);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, M_PI);
    cairo_restore(cr);
    auto hoop = art::LinearGradient(cx - rx, 0, cx + rx, 0,
                                    {{0, kBrassDark}, {0.4, kBrassLight}, {1, kBrassDark}});
    hoop.Use(cr);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
  }
  // rx must be at least 7, or laces is 0 and the angles below divide by zero. The callers pass 100
  // and 68, which give 14 and 9.
  const int laces = static_cast<int>(rx / 7);
  for (int i = 0; i <= 2 * laces; ++i) {
    // Equal steps of angle rather than of x crowd the laces together towards the sides, as on a
    // real cylinder, and the sine terms let their ends follow the curve of the hoops.
    const double a0 = M_PI * i / (2 * laces), a1 = M_PI * (i + 1) / (2 * laces);
    const double x0 = cx + rx * std::cos(a0), x1 = cx + rx * std::cos(a1);
    const double s0 = ry * std::sin(a0), s1 = ry * std::sin(a1);
    // Even segments run from the upper hoop to the lower and odd ones back up, so each starts
    // where the last one ended and the zig-zag is unbroken.
    const bool down = i % 2 == 0;
    cairo_move_to(cr, x0, (down ? hoop1 : hoop2) + s0);
    cairo_line_to(cr, x1, (down ? hoop2 : hoop1) + s1);
  }
  Stroke(cr, Hex(0xd8c49a), 1.2, 0.55);
  cairo_restore(cr);
  // Top.
  art::EllipsePath(cr, cx, top, rx, ry);
  auto face = art::RadialGradient(cx - rx * 0.2, top, 0, cx, top, rx,
                                  {{0, Hex(0x7a4a24)}, {0.7, Hex(0x4a2a14)}, {1, Hex(0x2a160a)}});
  face.Use(cr);
  cairo_fill_preserve(cr);
  Stroke(cr, kBrass, 1.5);
}

// A box landing: front face `front`, top face receding by `depth` (narrowing slightly).
void PaintLanding(cairo_t* cr, Rect front, double depth, uint32_t seed) {
  // The far edge is shorter at both ends by about a third of the depth. For a depth of 14 the
  // inset is 4.9, so the front from 388 to 512 narrows to 392.9 to 507.1 at the back.
  const double inset = depth * 0.35;
  Polygon(cr, {{front.x, front.y},
               {front.Right(), front.y},
               {front.Right() - inset, front.y - depth},
               {front.x + inset, front.y - depth}});
  auto top =
      art::LinearGradient(0, front.y - depth, 0, front.y, {{0, Hex(0x3a2010)}, {1, Hex(0x7a4a24)}});
  top.Use(cr);
  cairo_fill(cr);
  cairo_rectangle(cr, front.x, front.y, front.w, front.h);
  auto face = art::LinearGradient(front.x, 0, front.Right(), 0,
                                  {{0, kWoodDark}, {0.4, kWood}, {1, kWoodDark}});
  face.Use(cr);
  cairo_fill(cr);
  WoodGrain(cr, front, Grain::kHorizontal, seed, 0.22);
  // Brass trim along the front edge and a dark shadow line at the foot.
  cairo_move_to(cr, front.x, front.y + 1);
  cairo_line_to(cr, front.Right(), front.y + 1);
  // Centred 1 below the edge, the trim stays on the front face instead of spilling onto the top.
  // The shadow's half-pixel offset likewise keeps it inside the last pixel row.
  Stroke(cr, kBrass, 2);
  cairo_move_to(cr, front.x, front.Bottom() - 0.5);
  cairo_line_to(cr, front.Right(), front.Bottom() - 0.5);
  Stroke(cr, Hex(0x000000), 1, 0.8);
}

// A flight of `steps` steps rising from (x, y) (bottom-left of the first riser) by (dx, dy)
// per step, each `w` wide.
void PaintStairs(cairo_t* cr, double x, double y, double dx, double dy, double w, int steps) {
  // The highest step goes first, because each tread reaches 4 up over the foot of the riser behind
  // it. In the Credits flight step 4 has its edge at 374 - 12 * 5 = 314 and step 0 at 362, whose
  // riser ends at y = 374.
  for (int i = steps - 1; i >= 0; --i) {
    const double sx = x + dx * i, sy = y - dy * (i + 1);
    // Tread seen from above, then the riser.
    Polygon(cr, {{sx, sy}, {sx + w, sy}, {sx + w - 2, sy - 4}, {sx + 2, sy - 4}});
    Fill(cr, Hex(0x6e4422));
    cairo_rectangle(cr, sx, sy, w, dy);
    auto riser =
        art::LinearGradient(sx, 0, sx + w, 0, {{0, kWoodDark}, {0.5, kWood}, {1, kWoodDark}});
    riser.Use(cr);
    cairo_fill(cr);
    cairo_move_to(cr, sx, sy + 0.5);
    cairo_line_to(cr, sx + w, sy + 0.5);
    Stroke(cr, kBrass, 1, 0.8);
  }
}

// Play: a tall carved djembe beside a conga on a drum riser.
void PaintPlayDrums(cairo_t* cr) {
  PaintDrumRiser(cr, 110, 300, 100, 13, 46, 31);
  // Lit before the drums are painted, so this pool falls on the riser and the drums cover it.
  art::LightPool(cr, 105, 300, 90, 12, kAmber, 0.25);

  // Conga behind on the right.
  {
    const double cx = 176, top = 240, bottom = 298, r = 24;
    cairo_move_to(cr, cx - r, top);
    // The control points lie outside the straight side, giving the shell its belly, while the foot
    // ends up 4 narrower on each side than the head.
    cairo_curve_to(cr, cx - r - 6, top + 20, cx - r - 4, bottom - 16, cx - r + 4, bottom);
    cairo_line_to(cr, cx + r - 4, bottom);
    cairo_curve_to(cr, cx + r + 4, bottom - 16, cx + r + 6, top + 20, cx + r, top);
    cairo_close_path(cr);
    auto body = art::LinearGradient(cx - r - 6, 0, cx + r + 6, 0,
                                    {{0, Hex(0x2a0c06)},
                                     {0.35, Hex(0x8a2a16)},
                                     {0.5, Hex(0xb8482a)},
                                     {0.8, Hex(0x5a160a)},
                                     {1, Hex(0x200806)}});
    body.Use(cr);
    cairo_fill(cr);
    for (double y : {top + 14.0, bottom - 10.0}) {
      cairo_move_to(cr, cx - r - 4, y);
      cairo_curve_to(cr, cx - r, y + 5, cx + r, y + 5, cx + r + 4, y);
      Stroke(cr, kBrass, 1.5);
    }
    art::EllipsePath(cr, cx, top, r, 6);
    Fill(cr, kBrassDark);
    art::EllipsePath(cr, cx, top, r - 2, 4.5);
    auto head = art::RadialGradient(cx - 6, top - 1, 0, cx, top, r,
                                    {{0, Hex(0xf6e6c0)}, {1, Hex(0xb89c70)}});
    head.Use(cr);
    cairo_fill(cr);
  }

  // Djembe: goblet-shaped body, rope tuning, skin head.
  const double cx = 92, head_y = 166, rx = 50, ry = 12;
  cairo_move_to(cr, cx - rx, head_y);
  // The side curves from the head in to a waist at x = 72 and out again to the foot at x = 50. The
  // control points on either side of the waist share its x, so the two curves join without a kink;
  // the right side mirrors this around cx.
  cairo_curve_to(cr, cx - rx + 2, head_y + 40, cx - 20, head_y + 60, cx - 20, head_y + 80);
  cairo_curve_to(cr, cx - 20, head_y + 100, cx - 40, head_y + 118, cx - 42, 300);
  cairo_line_to(cr, cx + 42, 300);
  cairo_curve_to(cr, cx + 40, head_y + 118, cx + 20, head_y + 100, cx + 20, head_y + 80);
  cairo_curve_to(cr, cx + 20, head_y + 60, cx + rx - 2, head_y + 40, cx + rx, head_y);
  cairo_close_path(cr);
  auto wood = art::LinearGradient(cx - rx, 0, cx + rx, 0,
                                  {{0, Hex(0x1e0e06)},
                                   {0.25, Hex(0x6a3a18)},
                                   {0.42, Hex(0xc07c3c)},
                                   {0.6, Hex(0x7a4420)},
                                   {1, Hex(0x180a04)}});
  wood.Use(cr);
  cairo_fill_preserve(cr);
  // From here to the restore everything is cut to the body's outline, which lets the carving and
  // ropes be drawn without working out where the curved sides are.
  cairo_save(cr);
  cairo_clip(cr);
  WoodGrain(cr, {cx - rx, head_y, 2 * rx, 300 - head_y}, Grain::kVertical, 41, 0.3);
  // Carved band of triangles round the foot.
  for (double x = cx - 44; x < cx + 44; x += 9) {
    // The row starts at 48 and its last triangle ends at 138, beyond the foot's 50 to 134; the
    // clip trims both ends.
    Polygon(cr, {{x, 280}, {x + 9, 280}, {x + 4.5, 272}});
  }
  Fill(cr, Hex(0x1a0c04), 0.6);
  cairo_move_to(cr, cx - 44, 281);
  cairo_line_to(cr, cx + 44, 281);
  Stroke(cr, kBrass, 1.5, 0.9);
  // Tuning ropes: long verticals from the head ring down to the belly ring, diamond weave.
  for (int i = 0; i <= 16; ++i) {
    // Rope ends are spread by angle over the front half, from radius 50 at the head to 30 at the
    // belly. The middle rope, i = 8, hangs straight at x = 92, and the outer ones lean inwards.
    const double a = M_PI * i / 16;
    const double x = cx - rx * std::cos(a);
    const double xb = cx - 30 * std::cos(a);
    cairo_move_to(cr, x, head_y + 6 + ry * std::sin(a) * 0.8);
    cairo_line_to(cr, xb, head_y + 46 + 5 * std::sin(a));
  }
  Stroke(cr, Hex(0xe8d8b0), 1.3, 0.75);
  for (int i = 0; i < 16; ++i) {
    const double a0 = M_PI * i / 16, a1 = M_PI * (i + 1) / 16;
    // Radius 42 roughly matches the long ropes at this height: narrowing from 50 to 30 over 40
    // units, they are at 41 when 18 down.
    cairo_move_to(cr, cx - 42 * std::cos(a0), head_y + 24 + 8 * std::sin(a0));
    cairo_line_to(cr, cx - 42 * std::cos(a1), head_y + 30 + 8 * std::sin(a1));
  }
  Stroke(cr, Hex(0xe8d8b0), 1, 0.5);
  // The clip must end here, since the head and its ring are wider than the body and rise above it.
  cairo_restore(cr);
  // Head with its metal ring.
  art::EllipsePath(cr, cx, head_y, rx + 2, ry + 2);
  Fill(cr, Hex(0x2a1a0c));
  art::EllipsePath(cr, cx, head_y, rx, ry);
  auto skin = art::RadialGradient(cx - 12, head_y - 3, 0, cx, head_y, rx,
                                  {{0, Hex(0xf0dcb4)}, {0.6, Hex(0xcdb285)}, {1, Hex(0x7a5c38)}});
  skin.Use(cr);
  cairo_fill(cr);
  art::EllipsePath(cr, cx, head_y + 1, rx + 1, ry + 1);
  Stroke(cr, kBrass, 1.5);
  // Rim light from the spotlight.
  art::LightPool(cr, cx - 8, head_y - 2, 40, 10, kWarmLight, 0.12);
}

// Tutorial: a music stand with an open score on a small drum riser.
void PaintMusicStand(cairo_t* cr, const art::FontFaces& fonts) {
  PaintDrumRiser(cr, 300, 393, 68, 9, 33, 51);
  art::LightPool(cr, 300, 393, 60, 8, kAmber, 0.3);
  // Tripod and pole.
  cairo_move_to(cr, 300, 330);
  cairo_line_to(cr, 300, 388);
  Stroke(cr, Hex(0x2a2420), 3.5);
  cairo_move_to(cr, 299, 331);
  cairo_line_to(cr, 299, 388);
  Stroke(cr, Hex(0x8a8070), 1);
  for (double dx : {-22.0, 22.0, -6.0}) {
    cairo_move_to(cr, 300, 372);
    // The short leg ends 6 higher than the other two, further back on the riser's top, so the
    // tripod seems to have depth.
    cairo_line_to(cr, 300 + dx, dx == -6.0 ? 392 : 398);
  }
  Stroke(cr, Hex(0x2a2420), 2.5);
  // The desk, tilted back a little.
  Polygon(cr, {{262, 276}, {340, 276}, {346, 334}, {256, 334}});
  // Painted after the pole, so the desk hides its upper end at y = 330.
  Fill(cr, Hex(0x1c1814));
  Polygon(cr, {{256, 330}, {346, 330}, {348, 338}, {254, 338}});
  Fill(cr, Hex(0x3a322a));
  // Two open pages.
  for (int page = 0; page < 2; ++page) {
    const double x0 = page == 0 ? 266 : 302, x1 = page == 0 ? 300 : 336;
    Polygon(cr, {{x0, 272 + page}, {x1, 274}, {x1 + 3, 328}, {x0 - 3, 328 - page}});
    // The light end of each gradient is at the inner edge, so the pages are brightest at the fold
    // and darken outwards.
    auto paper = art::LinearGradient(x0, 0, x1, 0,
                                     {{0, page == 0 ? Hex(0xcfc0a0) : Hex(0xfff4dc)},
                                      {1, page == 0 ? Hex(0xfff4dc) : Hex(0xd8caa8)}});
    paper.Use(cr);
    cairo_fill(cr);
    // Staves with a few notes.
    for (int staff = 0; staff < 4; ++staff) {
      const double sy = 285 + staff * 10.5;
      for (int line = 0; line < 5; ++line) {
        cairo_move_to(cr, x0 + 2, sy + line * 1.6);
        cairo_line_to(cr, x1 - 1, sy + line * 1.6);
      }
      Stroke(cr, Hex(0x5a4a3a), 0.4, 0.9);
      // The seed differs for each of the eight staves, from 61 to 113, so each has its own
      // sequence and a change to one leaves the notes of the others alone. Within a staff, height
      // and spacing are drawn in turn; another draw in the loop would shift the notes after it.
      art::Random rng(61 + staff * 7 + page * 31);
      for (double nx = x0 + 5; nx < x1 - 3; nx += rng.Range(4.5, 7)) {
        // Heights move in steps of 0.8, half the 1.6 between staff lines. A draw of 3.4 becomes 3
        // and puts ny 2.4 below the top line.
        const double ny = sy + std::floor(rng.Range(0, 6)) * 0.8;
        art::EllipsePath(cr, nx, ny + 1, 1.3, 1.0);
        Fill(cr, kInk);
        cairo_move_to(cr, nx + 1.2, ny + 1);
        cairo_line_to(cr, nx + 1.2, ny - 4);
        Stroke(cr, kInk, 0.6);
      }
    }
  }
  art::Font title{fonts.Bold(), 5};
  // x = 283 is the middle of the left page, which runs from 266 to 300.
  art::DrawLabel(cr, title, "ETUDE", 283, 280.5, Align::kCentre, {.fill = kInk});
  art::LightPool(cr, 300, 298, 56, 34, kWarmLight, 0.12);
}

// Options: a valve amplifier with a brass control panel.
void PaintAmplifier(cairo_t* cr, const art::FontFaces& fonts) {
  PaintLanding(cr, {388, 374, 124, 36}, 14, 71);
  art::LightPool(cr, 452, 366, 60, 8, kAmber, 0.3);
  // The cabinet's foot is at 290 + 74 = 364, between the landing's back edge at 360 and its front
  // edge at 374, so it stands on the top face.
  const Rect cab{404, 290, 96, 74};
  art::RoundedRectPath(cr, cab, 5);
  Fill(cr, Hex(0x181410));
  art::RoundedRectPath(cr, cab.Inset(1.5), 4);
  auto tolex = art::LinearGradient(cab.x, 0, cab.Right(), 0,
                                   {{0, Hex(0x1a1612)}, {0.45, Hex(0x3a322a)}, {1, Hex(0x141210)}});
  tolex.Use(cr);
  cairo_fill(cr);
  // Control panel.
  const Rect panel{cab.x + 5, cab.y + 5, cab.w - 10, 16};
  art::DrawPlate(
      cr, panel,
      {.light = kBrassLight, .mid = kBrass, .dark = kBrassDark, .radius = 2, .screws = false});
  for (int i = 0; i < 6; ++i) {
    const double kx = panel.x + 9 + i * 13.5, ky = panel.CentreY();
    art::EllipsePath(cr, kx + 0.8, ky + 1, 4.2, 4.2);
    Fill(cr, Hex(0x000000), 0.5);
    art::EllipsePath(cr, kx, ky, 4, 4);
    auto knob = art::RadialGradient(kx - 1.3, ky - 1.3, 0, kx, ky, 4,
                                    {{0, Hex(0x6a5a4a)}, {1, Hex(0x0e0a08)}});
    knob.Use(cr);
    cairo_fill(cr);
    // Angles count clockwise from straight up, in radians. The pointers turn steadily from -2.2 on
    // the first knob to 1.3 on the last, with the fourth almost upright at -0.1.
    const double a = -2.2 + i * 0.7;
    cairo_move_to(cr, kx, ky);
    cairo_line_to(cr, kx + 3.2 * std::sin(a), ky - 3.2 * std::cos(a));
    Stroke(cr, Hex(0xfff0c8), 0.9);
  }
  // Pilot lamp.
  art::EllipsePath(cr, cab.Right() - 9, cab.y + 13, 2, 2);
  Fill(cr, Hex(0xff6a20));
  // Grille cloth with a woven pattern and the speaker's shape behind it.
  const Rect grille{cab.x + 6, cab.y + 25, cab.w - 12, cab.h - 31};
  art::RoundedRectPath(cr, grille, 3);
  Fill(cr, Hex(0x4a3a26));
  cairo_save(cr);
  // The fill used up the path, so the outline is built again for the clip.
  art::RoundedRectPath(cr, grille, 3);
  cairo_clip(cr);
  // Each thread runs as far sideways as the grille is high, which makes it 45 degrees. Starting at
  // -grille.h brings threads into the lower left corner; the opposite set goes on to grille.w +
  // grille.h to reach the lower right one.
  for (double d = -grille.h; d < grille.w; d += 3) {
    cairo_move_to(cr, grille.x + d, grille.y);
    cairo_line_to(cr, grille.x + d + grille.h, grille.Bottom());
  }
  Stroke(cr, Hex(0x8a7048), 0.7, 0.6);
  for (double d = 0; d < grille.w + grille.h; d += 3) {
    cairo_move_to(cr, grille.x + d, grille.y);
    cairo_line_to(cr, grille.x + d - grille.h, grille.Bottom());
  }
  Stroke(cr, Hex(0x1a120a), 0.7, 0.5);
  art::EllipsePath(cr, grille.CentreX(), grille.CentreY(), 17, 15);
  Fill(cr, Hex(0x000000), 0.25);
  cairo_restore(cr);
  art::Font badge{fonts.Bold(), 6};
  art::DrawLabel(cr, badge, "TAMBALA", grille.CentreX(), grille.Bottom() - 3, Align::kCentre,
                 {.fill = kBrassLight, .outline = Hex(0x000000), .outline_width = 0.6});
  art::LightPool(cr, cab.CentreX() - 10, cab.y + 10, 50, 18, kWarmLight, 0.12);
}

// Credits: a framed gold record on the wall above the middle landing.
void PaintGoldRecord(cairo_t* cr) {
  // The flight rises from y = 374, the front edge of the amplifier's landing, to 314. The landing
  // painted next covers the back of its top tread.
  PaintStairs(cr, 498, 374, 12, 12, 30, 5);
  PaintLanding(cr, {490, 286, 96, 26}, 11, 81);
  const Rect frame{512, 212, 66, 60};
  art::RoundedRectPath(cr, {frame.x + 2, frame.y + 3, frame.w, frame.h}, 2);
  Fill(cr, Hex(0x000000), 0.5);
  cairo_rectangle(cr, frame.x, frame.y, frame.w, frame.h);
  auto wood = art::LinearGradient(frame.x, frame.y, frame.Right(), frame.Bottom(),
                                  {{0, kBrassLight}, {0.4, kBrass}, {1, kBrassDark}});
  wood.Use(cr);
  cairo_fill(cr);
  const Rect mat = frame.Inset(4);
  cairo_rectangle(cr, mat.x, mat.y, mat.w, mat.h);
  Fill(cr, Hex(0x140a10));
  // Raising the disc by 2 makes room for the name strip: the disc ends at y = 260 and the strip
  // starts at 262.
  const double cx = mat.CentreX(), cy = mat.CentreY() - 2;
  art::EllipsePath(cr, cx, cy, 20, 20);
  auto disc = art::RadialGradient(cx - 6, cy - 6, 2, cx, cy, 20,
                                  {{0, Hex(0xfff0b0)}, {0.5, Hex(0xd8a030)}, {1, Hex(0x6a4410)}});
  disc.Use(cr);
  cairo_fill(cr);
  // Grooves begin at radius 9 to stay clear of the label, which has radius 6.
  for (double r = 9; r < 20; r += 2.2) {
    art::EllipsePath(cr, cx, cy, r, r);
    Stroke(cr, Hex(0x5a3a08), 0.5, 0.5);
  }
  art::EllipsePath(cr, cx, cy, 6, 6);
  Fill(cr, Hex(0x8a1a22));
  art::EllipsePath(cr, cx, cy, 1.2, 1.2);
  Fill(cr, Hex(0x000000));
  // A shine across the disc.
  cairo_save(cr);
  art::EllipsePath(cr, cx, cy, 20, 20);
  cairo_clip(cr);
  // The band's corners lie outside the disc, and the clip rounds them off to its edge.
  Polygon(cr, {{cx - 20, cy - 4}, {cx - 4, cy - 20}, {cx + 2, cy - 20}, {cx - 20, cy + 2}});
  Fill(cr, Hex(0xffffff), 0.3);
  cairo_restore(cr);
  cairo_rectangle(cr, mat.x + 8, mat.Bottom() - 6, mat.w - 16, 3);
  Fill(cr, kBrass, 0.8);
  art::LightPool(cr, cx, cy, 40, 34, kWarmLight, 0.12);
}

// Exit: stairs up to the stage door, open a crack, with light behind it.
void PaintStageDoor(cairo_t* cr) {
  PaintStairs(cr, 560, 286, 7, 13, 26, 6);
  PaintLanding(cr, {516, 186, 68, 20}, 9, 91);
  const Rect door{528, 134, 44, 44};
  // Frame with an arched top.
  cairo_move_to(cr, door.x - 4, door.Bottom());
  cairo_line_to(cr, door.x - 4, door.y + 12);
  // The arc starts at the left post's top, so no extra line is drawn, and goes over the top to the
  // right post. door.y is not the highest point: the frame reaches 134 + 12 - 26 = 120. The
  // opening below uses the same centre with a radius 4 smaller, which leaves an even border.
  cairo_arc(cr, door.CentreX(), door.y + 12, door.w / 2 + 4, M_PI, 2 * M_PI);
  cairo_line_to(cr, door.Right() + 4, door.Bottom());
  cairo_close_path(cr);
  Fill(cr, kBrassDark);
  // Warm light through the opening.
  cairo_move_to(cr, door.x, door.Bottom());
  cairo_line_to(cr, door.x, door.y + 12);
  cairo_arc(cr, door.CentreX(), door.y + 12, door.w / 2, M_PI, 2 * M_PI);
  cairo_line_to(cr, door.Right(), door.Bottom());
  cairo_close_path(cr);
  auto light =
      art::LinearGradient(door.x, 0, door.Right(), 0, {{0, Hex(0xfff0c0)}, {1, Hex(0xffa640)}});
  light.Use(cr);
  cairo_fill(cr);
  // The door leaf, swung in: a narrower panel on the right.
  Polygon(cr, {{door.x + 12, door.y + 4},
               {door.Right(), door.y + 8},
               {door.Right(), door.Bottom()},
               {door.x + 12, door.Bottom()}});
  // The leaf begins 12 in from the left, so the light painted before it still shows in that gap
  // and under the arch.
  auto leaf = art::LinearGradient(door.x + 12, 0, door.Right(), 0,
                                  {{0, Hex(0x3a2010)}, {1, Hex(0x6a3c1c)}});
  leaf.Use(cr);
  cairo_fill(cr);
  cairo_rectangle(cr, door.x + 16, door.y + 14, 9, 11);
  cairo_rectangle(cr, door.x + 16, door.y + 29, 9, 11);
  Stroke(cr, Hex(0x1a0c06), 0.8);
  art::EllipsePath(cr, door.x + 15, door.y + 28, 1.3, 1.3);
  Fill(cr, kBrassLight);
  // Light spilling onto the landing.
  art::LightPool(cr, door.x + 8, door.Bottom() + 3, 24, 6, kWarmLight, 0.5);
  // Added after the leaf so that the glow tints the door as well as the opening.
  art::LightPool(cr, door.x + 6, door.y + 22, 30, 30, kAmber, 0.18);
  // A caged work lamp above the arch.
  art::EllipsePath(cr, door.CentreX(), door.y - 11, 3, 2.5);
  Fill(cr, Hex(0xfff0c0));
  art::LightPool(cr, door.CentreX(), door.y - 10, 14, 10, kAmber, 0.5);
}
}  // namespace

void PaintProps(cairo_t* cr, const art::FontFaces& fonts) {
  // The order runs from the top of the stairway down. The Credits landing covers the foot of the
  // flight to the door, and the amplifier's landing overlaps the foot of the flight to Credits, so
  // these three calls can't be swapped freely.
  PaintStageDoor(cr);
  PaintGoldRecord(cr);
  PaintAmplifier(cr, fonts);
  PaintMusicStand(cr, fonts);
  PaintPlayDrums(cr);
}

}  // namespace tam::tools::artgen::scene
