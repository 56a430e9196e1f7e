/*
 * Paints the opening logo animation and the still studio logo, and adds them to an ArtSet as
 * bitmaps. MakeOpeningArt drives it: for each frame it makes a black canvas, lets PaintFrame draw
 * the moment t, darkens the border with FadeEdges and hands the result over with shared quantizing
 * options. PaintFrame works everything out from t and the timeline constants, so no frame depends
 * on the one before. The border has to be darkened after all painting, since glows and rays may
 * reach the edge, and before the picture is added.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "art/colour.h"
#include "art/glow.h"
#include "art/shapes.h"
#include "art/text.h"
#include "art_set.h"

namespace tam::tools::artgen {
namespace {

using art::Align;
using art::Hex;
using art::Rgb;
using art::SetSource;

// Both logos are drawn at (212, 147) on a black screen, so their pictures fade to pure black
// well inside their edges.
constexpr int kWidth = 216, kHeight = 186;
// PaintFrame's t runs from 0 to kFrames - 1, so the whole timeline below has to end by 39.
constexpr int kFrames = 40;
constexpr double kCentreX = kWidth / 2.0;
constexpr const char* kTitle = "TAMBALA";
constexpr Rgb kAmber = Hex(0xffa640);
constexpr Rgb kWarmWhite = Hex(0xfff4d8);

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
// 0 before `from`, 1 after `to`, eased in between.
double Ramp(double t, double from, double to) {
  // `from` and `to` must differ, or this divides by zero.
  const double x = Clamp01((t - from) / (to - from));
  // The slope is zero at both ends, so motions start and stop without a jerk: x = 0.25 gives about
  // 0.16, x = 0.5 gives 0.5.
  return x * x * (3 - 2 * x);
}

// The animation's timeline, in frames (0 = first frame, 39 = the finished logo).
constexpr double kDrumIn = 0, kDrumFull = 7;
// Each beat sets off both a flash of the drum head and a ring. The first comes at 5, while the
// drum is still fading in until 7.
constexpr double kBeats[] = {5, 9, 13};
// Letter k starts at 14 + 2k and lands 4 frames later. The last of the seven starts at 26 and
// lands at 30, just after the burst's peak at 29. A longer title would push its landings further
// past the burst.
constexpr double kFirstLetter = 14, kLetterGap = 2, kLetterFall = 4;
constexpr double kBurst = 29;
constexpr double kSettled = 36;

// Drum emblem: a carved hand drum seen slightly from above, head centred on (cx, head_y).
void PaintDrum(cairo_t* cr, double cx, double head_y, double flash, double scale) {
  cairo_save(cr);
  // Scales about the centre of the head, which therefore stays at (cx, head_y) at any scale. At
  // 1.3 the foot, 50 below the head, ends up 65 below it.
  cairo_translate(cr, cx, head_y);
  cairo_scale(cr, scale, scale);
  cairo_translate(cr, -cx, -head_y);
  const double rx = 30, ry = 8, bottom = head_y + 50;
  cairo_move_to(cr, cx - rx, head_y);
  cairo_curve_to(cr, cx - rx, head_y + 22, cx - 13, head_y + 26, cx - 13, head_y + 34);
  cairo_curve_to(cr, cx - 13, head_y + 42, cx - 22, bottom - 4, cx - 23, bottom);
  cairo_line_to(cr, cx + 23, bottom);
  cairo_curve_to(cr, cx + 22, bottom - 4, cx + 13, head_y + 42, cx + 13, head_y + 34);
  cairo_curve_to(cr, cx + 13, head_y + 26, cx + rx, head_y + 22, cx + rx, head_y);
  cairo_close_path(cr);
  auto wood = art::LinearGradient(cx - rx, 0, cx + rx, 0,
                                  {{0, Hex(0x1a0a04)},
                                   {0.3, Hex(0x7a4220)},
                                   {0.45, Hex(0xcc8a48)},
                                   {0.65, Hex(0x7a4220)},
                                   {1, Hex(0x140804)}});
  wood.Use(cr);
  // Keeps the path so the same outline can become the clip. The clip holds the lacing and the
  // foot's zigzag inside the body; the zigzag reaches 24 from the centre but the foot only 23.
  cairo_fill_preserve(cr);
  cairo_save(cr);
  cairo_clip(cr);
  // Rope lacing in a V pattern and a brass band at the waist.
  for (int i = 0; i <= 12; ++i) {
    // The angle runs from 0 to pi, where the sine is not negative, so the cords start on the front
    // half of the head's rim. Cord 6 starts straight below the centre at head_y + 12. Odd and even
    // cords swing their lower ends in opposite directions, which makes the V shapes.
    const double a = M_PI * i / 12;
    cairo_move_to(cr, cx - rx * std::cos(a), head_y + 4 + ry * std::sin(a));
    cairo_line_to(cr, cx - 17 * std::cos(a + (i % 2 ? 0.25 : -0.25)), head_y + 27);
  }
  SetSource(cr, Hex(0xeadcb8), 0.8);
  cairo_set_line_width(cr, 1.1);
  cairo_stroke(cr);
  cairo_move_to(cr, cx - 20, head_y + 28);
  cairo_curve_to(cr, cx - 10, head_y + 31, cx + 10, head_y + 31, cx + 20, head_y + 28);
  SetSource(cr, Hex(0xd8a848));
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  for (double x = cx - 24; x < cx + 24; x += 6) {
    cairo_move_to(cr, x, bottom - 2);
    cairo_line_to(cr, x + 3, bottom - 8);
    cairo_line_to(cr, x + 6, bottom - 2);
  }
  SetSource(cr, Hex(0x2a1004), 0.7);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_restore(cr);
  // Head.
  art::EllipsePath(cr, cx, head_y, rx + 1.5, ry + 1.5);
  SetSource(cr, Hex(0xb08030));
  cairo_fill(cr);
  art::EllipsePath(cr, cx, head_y, rx, ry);
  // A flash brightens the inner two stops and leaves the outer one alone, so the head keeps a dark
  // edge even at full flash.
  auto skin = art::RadialGradient(cx - 8, head_y - 2, 0, cx, head_y, rx,
                                  {{0, art::Mix(Hex(0xfff2d0), kWarmWhite, flash)},
                                   {0.7, art::Mix(Hex(0xd8bc8c), Hex(0xffe8b0), flash)},
                                   {1, Hex(0x8a6a40)}});
  skin.Use(cr);
  cairo_fill(cr);
  cairo_restore(cr);
}

// An expanding ring of sound from the drum head: `age` frames after the beat.
void PaintRing(cairo_t* cr, double cx, double cy, double age) {
  // PaintFrame calls this for each beat on each frame, so ages before the beat (negative) and
  // after the ring has died are turned away here.
  if (age < 0 || age > 7) return;
  const double grow = age / 7;
  const double alpha = (1 - grow) * 0.9;
  for (int i = 0; i < 2; ++i) {
    // The outer ring grows from radius 40, about the edge of the scaled drum head, to 92, and the
    // second follows 8 inside it. Opacity reaches 0 at age 7, so the ring does not vanish with a
    // jump.
    const double r = 40 + grow * 52 - i * 8;
    if (r <= 0) continue;
    art::EllipsePath(cr, cx, cy, r, r * 0.3);
    SetSource(cr, i == 0 ? kAmber : Hex(0xffd890), alpha * (i == 0 ? 1 : 0.5));
    cairo_set_line_width(cr, 2.2 - grow);
    cairo_stroke(cr);
  }
}

// Paints back to front: glow, rays, drum, rings, title, sheen, tagline. `t` is the time in frames
// on the timeline above.
void PaintFrame(art::Canvas& canvas, const art::FontFaces& fonts, double t) {
  cairo_t* cr = canvas.Cr();
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);

  const double drum_cx = kCentreX, head_y = 40, drum_scale = 1.3;
  const double drum_in = Ramp(t, kDrumIn, kDrumFull);
  // A bell curve: 1 at frame 29, about 0.44 two frames to either side.
  const double burst = std::exp(-std::pow((t - kBurst) / 2.2, 2));  // a bright moment
  const double settled = Ramp(t, kBurst, kSettled);

  // Stage glow behind, kept well inside the picture so the edges stay black.
  art::LightPool(cr, kCentreX, 92, 96 * drum_in + 20, 76 * drum_in + 16, Hex(0x6a2408),
                 0.25 + 0.3 * drum_in + 0.25 * burst);

  // Rays of the light burst behind the drum.
  if (burst > 0.02 || settled > 0) {
    // The rays first show at frame 25, where burst is about 0.04. They peak near 0.5 and stay at
    // 0.12 once settled, so the finished logo keeps a faint trace of them.
    const double strength = 0.5 * burst + 0.12 * settled;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    for (int i = 0; i < 18; ++i) {
      // Eighteen rays stand 20 degrees apart, each about 8 degrees wide, and the whole fan turns
      // by 0.02 radians a frame.
      const double a = i * M_PI / 9 + t * 0.02;
      const double spread = 0.07;
      const double len = 70 + 20 * burst;
      cairo_move_to(cr, drum_cx, head_y + 10);
      cairo_line_to(cr, drum_cx + len * std::cos(a - spread),
                    head_y + 10 + len * 0.8 * std::sin(a - spread));
      cairo_line_to(cr, drum_cx + len * std::cos(a + spread),
                    head_y + 10 + len * 0.8 * std::sin(a + spread));
      cairo_close_path(cr);
      auto ray = art::RadialGradient(drum_cx, head_y + 10, 0, drum_cx, head_y + 10, len,
                                     {{0, Hex(0xffd890), strength}, {1, kAmber, 0}});
      ray.Use(cr);
      cairo_fill(cr);
    }
    cairo_restore(cr);
  }

  // The drum, faded in from the dark.
  double flash = 0;
  // The flash is 1 on the beat, then about 0.41 and 0.17 on the next two frames. Without the t >=
  // beat test the exponential would grow above 1 before the beat.
  for (double beat : kBeats) flash = std::max(flash, t >= beat ? std::exp(-(t - beat) * 0.9) : 0.0);
  flash = std::max(flash, burst);
  if (drum_in > 0) {
    // The drum is painted at full strength on its own canvas and faded as one picture. Fading each
    // shape separately would let the lower layers show through the upper ones.
    art::Canvas drum(kWidth, kHeight);
    PaintDrum(drum.Cr(), drum_cx, head_y, flash, drum_scale);
    canvas.Draw(drum, 0, 0, drum_in);
    if (flash > 0.05) {
      art::Canvas head(kWidth, kHeight);
      // This repeats the head's radii from PaintDrum, 30 by 8 times the scale; change them
      // together or the glow will not fit the head.
      art::EllipsePath(head.Cr(), drum_cx, head_y, 30 * drum_scale, 8 * drum_scale);
      cairo_set_source_rgb(head.Cr(), 1, 1, 1);
      cairo_fill(head.Cr());
      art::AddGlow(canvas, head, 8, kAmber, 0.9 * flash);
    }
  }
  for (double beat : kBeats) PaintRing(cr, drum_cx, head_y, t - beat);

  // The title: letters drop in one by one, each landing on a beat of its own.
  const art::Font font{fonts.Bold(), 30};
  const double tracking = 1, baseline = 146;
  const art::TextBox whole = art::MeasureText(cr, font, kTitle, tracking);
  // The pen starts half the measured title width left of the centre and moves on by the same
  // tracking that was measured, which keeps the word centred.
  double pen = kCentreX - whole.advance / 2;
  art::Canvas letters(kWidth, kHeight);
  art::Canvas glow_shape(kWidth, kHeight);
  for (int k = 0; kTitle[k]; ++k) {
    const std::string letter(1, kTitle[k]);
    const double advance = art::MeasureText(cr, font, letter).advance;
    const double start = kFirstLetter + k * kLetterGap;
    const double fall = Clamp01((t - start) / kLetterFall);
    if (t >= start) {
      // The height falls from 34 to 8.5 halfway through the fall and to 0 on landing.
      const double drop = (1 - fall) * (1 - fall) * 34;  // falls fast, lands softly
      const double alpha = Clamp01((t - start + 1) / 2);
      // A flare that is 1 on the landing frame and about 0.45 on the next. It whitens the letter
      // and strengthens its glow.
      const double landed =
          t >= start + kLetterFall ? std::exp(-(t - start - kLetterFall) * 0.8) : 0;
      // The same glyph goes to two canvases: `letters` holds the finished lettering, `glow_shape`
      // a plain white copy from which the glow is made.
      for (cairo_t* c : {letters.Cr(), glow_shape.Cr()}) {
        cairo_new_path(c);
        art::TextPath(c, font, letter, pen, baseline - drop, Align::kLeft);
      }
      auto fill = art::LinearGradient(0, baseline - drop - 26, 0, baseline - drop,
                                      {{0, art::Mix(Hex(0xfff6d8), Hex(0xffffff), landed)},
                                       {0.55, art::Mix(Hex(0xffcf60), Hex(0xfff0c0), landed)},
                                       {1, Hex(0xd07818)}});
      cairo_t* c = letters.Cr();
      cairo_set_line_join(c, CAIRO_LINE_JOIN_ROUND);
      // The dark stroke goes down first at width 3 and the fill then covers its inner half,
      // leaving an outline of 1.5 outside the letter.
      SetSource(c, Hex(0x2a0c00), alpha);
      cairo_set_line_width(c, 3);
      cairo_stroke_preserve(c);
      cairo_save(c);
      // cairo_fill takes no opacity, so the gradient is painted through a clip, where
      // cairo_paint_with_alpha can fade it in step with the outline.
      cairo_clip(c);
      fill.Use(c);
      cairo_paint_with_alpha(c, alpha);
      cairo_restore(c);
      cairo_new_path(c);
      SetSource(glow_shape.Cr(), Hex(0xffffff), alpha * (0.35 + 0.65 * landed));
      cairo_fill(glow_shape.Cr());
    }
    // The pen also moves past letters that have not started yet, so each letter falls straight
    // down into its final place.
    pen += advance + tracking;
  }
  // Warm glow under the letters, stronger as each lands and during the burst.
  art::AddGlow(canvas, glow_shape, 9, kAmber, 0.9 + 0.8 * burst);
  canvas.Draw(letters);

  // The sheen: a bright band sweeping over the title during the burst.
  const double sweep = Clamp01((t - (kBurst - 3)) / 6);
  if (sweep > 0 && sweep < 1) {
    art::Canvas sheen(kWidth, kHeight);
    cairo_t* s = sheen.Cr();
    const double sx = -20 + sweep * (kWidth + 40);
    auto band = art::LinearGradient(
        sx - 16, 0, sx + 16, 0,
        {{0, Hex(0xffffff), 0}, {0.5, Hex(0xffffff), 0.85}, {1, Hex(0xffffff), 0}});
    band.Use(s);
    // Masking with the finished lettering keeps the band on the glyphs, so the background is not
    // lit.
    cairo_mask_surface(s, letters.Surface(), 0, 0);
    cairo_t* c = canvas.Cr();
    cairo_save(c);
    cairo_set_operator(c, CAIRO_OPERATOR_ADD);
    cairo_set_source_surface(c, sheen.Surface(), 0, 0);
    cairo_paint(c);
    cairo_restore(c);
  }

  // Underline and tagline settle in last.
  const double tag = Ramp(t, kBurst + 1, kSettled);
  if (tag > 0) {
    // The underline opens from the centre to x 30..186. The tag > 0 test above also keeps the
    // gradient from having zero length.
    const double half = 78 * tag;
    auto line = art::LinearGradient(kCentreX - half, 0, kCentreX + half, 0,
                                    {{0, kAmber, 0}, {0.5, Hex(0xffe0a0), 1}, {1, kAmber, 0}});
    line.Use(cr);
    cairo_rectangle(cr, kCentreX - half, 154, 2 * half, 1.5);
    cairo_fill(cr);
    const art::Font small{fonts.Bold(), 9};
    art::DrawLabel(cr, small, "FEEL THE RHYTHM", kCentreX, 169, Align::kCentre,
                   {.fill = art::Scale(Hex(0xffd890), tag), .tracking = 2.5});
  }
}

// Darkens the outermost pixels to pure black so the picture meets the black screen unseen.
void FadeEdges(art::Canvas& canvas) {
  cairo_t* cr = canvas.Cr();
  constexpr double kFade = 12;
  const double w = canvas.Width(), h = canvas.Height();
  struct Edge {
    double x0, y0, x1, y1, rx, ry, rw, rh;
  };
  // Each entry holds the gradient's line from the border inwards, then the strip to paint. The
  // first quarter, 3 of 12 pixels, is solid black and the rest fades out; the strips overlap in
  // the corners.
  const Edge edges[] = {{0, 0, 0, kFade, 0, 0, w, kFade},
                        {0, h, 0, h - kFade, 0, h - kFade, w, kFade},
                        {0, 0, kFade, 0, 0, 0, kFade, h},
                        {w, 0, w - kFade, 0, w - kFade, 0, kFade, h}};
  for (const Edge& e : edges) {
    auto shade = art::LinearGradient(
        e.x0, e.y0, e.x1, e.y1,
        {{0, Hex(0x000000), 1}, {0.25, Hex(0x000000), 1}, {1, Hex(0x000000), 0}});
    shade.Use(cr);
    cairo_rectangle(cr, e.rx, e.ry, e.rw, e.rh);
    cairo_fill(cr);
  }
}

// Overwrites the whole canvas, then builds the emblem from the back: light pool, brass disc,
// wooden disc 5 smaller so that a ring remains, then the tines and bridge.
void PaintStudioLogo(art::Canvas& canvas, const art::FontFaces& fonts) {
  cairo_t* cr = canvas.Cr();
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  const double cx = kCentreX, cy = 64, r = 42;
  art::LightPool(cr, cx, cy + 10, 96, 78, Hex(0x3a1e08), 0.6);
  // Brass ring.
  art::EllipsePath(cr, cx, cy, r, r);
  auto ring = art::LinearGradient(cx - r, cy - r, cx + r, cy + r,
                                  {{0, Hex(0xfff0b8)}, {0.45, Hex(0xc8963a)}, {1, Hex(0x4a2e0a)}});
  ring.Use(cr);
  cairo_fill(cr);
  art::EllipsePath(cr, cx, cy, r - 5, r - 5);
  auto wood = art::RadialGradient(cx - 10, cy - 12, 4, cx, cy, r - 5,
                                  {{0, Hex(0x9a5a28)}, {0.7, Hex(0x5a2e12)}, {1, Hex(0x2a1206)}});
  wood.Use(cr);
  cairo_fill(cr);
  // A kalimba: a bridge bar and seven brass tines of different lengths, fanning out.
  cairo_save(cr);
  // Clips to the wooden disc, because the longest tine reaches 40 above the centre while the
  // disc's radius is 37.
  art::EllipsePath(cr, cx, cy, r - 5, r - 5);
  cairo_clip(cr);
  art::EllipsePath(cr, cx, cy + 18, 9, 9);
  SetSource(cr, Hex(0x140804));
  cairo_fill(cr);
  const double lengths[] = {24, 32, 40, 46, 40, 32, 24};
  for (int i = 0; i < 7; ++i) {
    const double x = cx + (i - 3) * 7;
    const double top = cy + 6 - lengths[i];
    // All tines end at cy + 8, behind the bridge that is painted afterwards from cy + 6 to cy +
    // 11; their lengths show at the top.
    art::RoundedRectPath(cr, {x - 2.2, top, 4.4, lengths[i] + 2}, 2.2);
    auto tine = art::LinearGradient(x - 2.2, 0, x + 2.2, 0,
                                    {{0, Hex(0x8a6020)}, {0.4, Hex(0xffeab0)}, {1, Hex(0xa87a2a)}});
    tine.Use(cr);
    cairo_fill(cr);
  }
  cairo_rectangle(cr, cx - 28, cy + 6, 56, 5);
  auto bridge =
      art::LinearGradient(0, cy + 6, 0, cy + 11, {{0, Hex(0xe0b860)}, {1, Hex(0x5a3a10)}});
  bridge.Use(cr);
  cairo_fill(cr);
  cairo_restore(cr);
  // Word mark.
  const art::Font name{fonts.Bold(), 23};
  cairo_new_path(cr);
  art::TextPath(cr, name, "BRASSWOOD", cx, 140, Align::kCentre, 1);
  auto gold = art::LinearGradient(0, 122, 0, 140,
                                  {{0, Hex(0xfff4d0)}, {0.55, Hex(0xe8b450)}, {1, Hex(0x9a6218)}});
  gold.Use(cr);
  cairo_fill(cr);
  const art::Font small{fonts.Regular(), 10};
  art::DrawLabel(cr, small, "S T U D I O", cx, 160, Align::kCentre, {.fill = Hex(0xd8c4a0)});
  cairo_rectangle(cr, cx - 70, 147, 140, 1);
  SetSource(cr, Hex(0xb08840), 0.8);
  cairo_fill(cr);
}

}  // namespace

// Stops at the first picture that cannot be added and returns false.
bool MakeOpeningArt(ArtSet& set) {
  art::QuantizeOptions options;
  options.allowed = set.ArtIndexes();
  options.dither_amplitude = 4;
  // The dither origin repeats the position at which the logos are drawn on the screen. Change both
  // together.
  options.dither_origin_x = 212;
  options.dither_origin_y = 147;
  for (int frame = 1; frame <= kFrames; ++frame) {
    art::Canvas canvas(kWidth, kHeight);
    // File numbers count from 1 but time from 0: TAM_LOGO0001.bmp shows t = 0 and TAM_LOGO0040.bmp
    // shows t = 39.
    PaintFrame(canvas, set.Fonts(), frame - 1);
    FadeEdges(canvas);
    char name[32];
    std::snprintf(name, sizeof name, "TAM_LOGO%04d.bmp", frame);
    if (!set.Add(name, canvas, options)) return false;
  }
  art::Canvas studio(kWidth, kHeight);
  PaintStudioLogo(studio, set.Fonts());
  FadeEdges(studio);
  return set.Add("DW_LOGO.bmp", studio, options);
}

}  // namespace tam::tools::artgen
