// The instrument pictures "Inst%d.bmp", one per instrument class 0..13 (the General MIDI
// families folded as the song object folds them: keyboards, chromatic percussion, guitars and
// basses, strings, ensembles, brass, reeds, pipes, synth leads, synth pads, synth effects,
// ethnic, drums and percussion, sound effects). Small icons with a dark outline so they read
// over the desk, the balloon and the select screen alike; transparent colour 236.
#include <cmath>
#include <functional>
#include <string>

#include "art/shapes.h"
#include "art_set.h"
#include "game_art_kit.h"
#include "game_layout.h"
#include "scene_kit.h"

namespace tam::tools::artgen {
namespace {

using art::Hex;
using art::Rgb;
using scene::Polygon;

constexpr Rgb kInk = Hex(0x140a06);
constexpr uint8_t kInstrumentKey = 236;

// Fills and outlines the current path, which the caller must have built. The preserving fill keeps
// the path for the stroke. Ink is centred on the edge, so half its width lies outside the shape.
void FillInk(cairo_t* cr, Rgb fill, double width = 1.0) {
  art::SetSource(cr, fill);
  cairo_fill_preserve(cr);
  scene::Stroke(cr, kInk, width);
}

// Round caps extend the line by half its width beyond both end points. The cap is put back to butt
// so that later strokes are not lengthened.
void Line(cairo_t* cr, double x0, double y0, double x1, double y1, Rgb colour, double width) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  scene::Stroke(cr, colour, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

// A line with an ink edge: a thick dark stroke under a thinner coloured one.
void InkLine(cairo_t* cr, double x0, double y0, double x1, double y1, Rgb colour, double width) {
  // The extra 2 pixels of width leave 1 pixel of ink on each side, and the round caps carry it
  // round the ends as well.
  Line(cr, x0, y0, x1, y1, kInk, width + 2);
  Line(cr, x0, y0, x1, y1, colour, width);
}

void Keyboard(cairo_t* cr) {
  art::RoundedRectPath(cr, {1.5, 3.5, 19, 12}, 2);
  FillInk(cr, Hex(0x5a3018));
  cairo_rectangle(cr, 3, 8, 16, 6.5);
  FillInk(cr, Hex(0xfff8e8), 0.8);
  // Six white keys share 16 pixels, so the five dividers stand 2.67 apart, from 5.67 to 16.33.
  for (int k = 1; k < 6; ++k) Line(cr, 3 + k * 16.0 / 6, 8, 3 + k * 16.0 / 6, 14.5, kInk, 0.7);
  // Black keys straddle the dividers; the first covers 4.67 to 6.67. Skipping divider 3 gives two
  // groups of two.
  for (int k : {1, 2, 4, 5}) {
    cairo_rectangle(cr, 3 + k * 16.0 / 6 - 1, 8, 2, 3.8);
    art::SetSource(cr, kInk);
    cairo_fill(cr);
  }
  cairo_rectangle(cr, 4, 5, 4, 1.6);
  art::SetSource(cr, Hex(0xffd060));
  cairo_fill(cr);
}

void Mallets(cairo_t* cr) {
  const Rgb bars[5] = {Hex(0xff6a50), Hex(0xffa040), Hex(0xffe050), Hex(0x70e070), Hex(0x60b0ff)};
  for (int k = 0; k < 5; ++k) {
    // Bars shrink from 14 to 6 but stay centred on y = 11: the first spans 4 to 18, the last 8 to
    // 14.
    const double h = 14 - k * 2;
    cairo_rectangle(cr, 2 + k * 3.8, 9 - h / 2 + 2, 3, h);
    FillInk(cr, bars[k], 0.8);
  }
  InkLine(cr, 12, 16, 20, 5, Hex(0xd8b070), 1);
  art::EllipsePath(cr, 20, 4.5, 2, 2);
  FillInk(cr, Hex(0xfff0d0));
}

void GuitarIcon(cairo_t* cr) {
  // The neck goes first so that the body covers its lower end. It climbs at about 0.73 radians,
  // which the body's turn of -0.7 nearly matches; change the two together.
  InkLine(cr, 10, 10, 19.5, 1.5, Hex(0x6a3a18), 1.8);
  cairo_save(cr);
  cairo_translate(cr, 8, 11.5);
  cairo_rotate(cr, -0.7);
  cairo_move_to(cr, -6, 0);
  cairo_curve_to(cr, -6, -5, -1.5, -5, -0.5, -3);
  cairo_curve_to(cr, 1, -4.5, 5, -4, 5, 0);
  cairo_curve_to(cr, 5, 4, 1, 4.5, -0.5, 3);
  cairo_curve_to(cr, -1.5, 5, -6, 5, -6, 0);
  cairo_close_path(cr);
  FillInk(cr, Hex(0xff8a30));
  art::EllipsePath(cr, 0.5, 0, 1.4, 1.4);
  art::SetSource(cr, kInk);
  cairo_fill(cr);
  cairo_restore(cr);
}

void ViolinIcon(cairo_t* cr) {
  // The violin is drawn upright round its own origin, then turned clockwise and enlarged. The top
  // of the neck, (0, -10), lands near (17.8, 1.1). The scale also thickens the ink by 1.15. The
  // bow comes after the restore, so its coordinates are plain picture pixels.
  cairo_save(cr);
  cairo_translate(cr, 10, 9.5);
  cairo_rotate(cr, 0.75);
  cairo_scale(cr, 1.15, 1.15);
  cairo_rectangle(cr, -1, -10, 2, 6);
  FillInk(cr, Hex(0x3a1a0a), 0.8);
  cairo_move_to(cr, 0, -5);
  cairo_curve_to(cr, 4, -5, 4, -2, 2.5, -0.5);
  cairo_curve_to(cr, 4.5, 1, 4.5, 6, 0, 6);
  cairo_curve_to(cr, -4.5, 6, -4.5, 1, -2.5, -0.5);
  cairo_curve_to(cr, -4, -2, -4, -5, 0, -5);
  cairo_close_path(cr);
  FillInk(cr, Hex(0xd06a2a));
  cairo_restore(cr);
  InkLine(cr, 3, 16.5, 20, 3, Hex(0xf0e0b0), 0.8);
}

void Choir(cairo_t* cr) {
  const Rgb faces[3] = {Hex(0xf8c89a), Hex(0xe0a070), Hex(0xfcdcb8)};
  const double xs[3] = {5, 11, 17}, ys[3] = {9, 7, 9};
  // Each singer is finished before the next. Robes are 7 wide but 6 apart, so each overlaps its
  // left neighbour by one pixel.
  for (int k = 0; k < 3; ++k) {
    cairo_rectangle(cr, xs[k] - 3.5, ys[k] + 3, 7, 6);
    FillInk(cr, Hex(0x6a4ac0), 0.8);
    art::EllipsePath(cr, xs[k], ys[k], 3.3, 3.3);
    FillInk(cr, faces[k], 0.8);
    art::EllipsePath(cr, xs[k], ys[k] + 1, 1, 1.2);
    art::SetSource(cr, kInk);
    cairo_fill(cr);
  }
}

void Trumpet(cairo_t* cr) {
  InkLine(cr, 2, 9, 14, 9, Hex(0xf0c050), 2);
  // The bell starts at x = 13, one pixel before the tube ends, and so hides the joint.
  cairo_move_to(cr, 13, 9);
  cairo_line_to(cr, 20.5, 4);
  cairo_line_to(cr, 20.5, 14);
  cairo_close_path(cr);
  FillInk(cr, Hex(0xffd860));
  art::RoundedRectPath(cr, {5, 10.5, 9, 4}, 1.5);
  FillInk(cr, Hex(0xd8a038), 0.8);
  for (int k = 0; k < 3; ++k) {
    cairo_rectangle(cr, 6 + k * 3, 4.5, 1.6, 4);
    FillInk(cr, Hex(0xe8eef4), 0.6);
  }
}

void SaxIcon(cairo_t* cr) {
  // A thick brass tube: mouthpiece at the top left, down the body, round the bow, up to the
  // bell at the right.
  auto tube = [&] {
    cairo_move_to(cr, 4, 2.5);
    cairo_curve_to(cr, 8, 2.5, 9.5, 3.5, 9.5, 6.5);
    cairo_line_to(cr, 9.5, 11.5);
    cairo_curve_to(cr, 9.5, 17, 17, 17, 17, 11.5);
    cairo_line_to(cr, 17, 8);
  };
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // A stroke uses up the path, so the tube is traced twice. Widths 6 and 4 leave an ink edge of 1
  // pixel on both sides.
  tube();
  scene::Stroke(cr, kInk, 6);
  tube();
  scene::Stroke(cr, Hex(0xf0c050), 4);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  // Painted after the tube to cover its rounded end at (17, 8).
  Polygon(cr, {{14, 8.5}, {20, 8.5}, {21, 4}, {13, 4}});
  FillInk(cr, Hex(0xffd860));
  art::EllipsePath(cr, 17, 4, 4, 1.6);
  FillInk(cr, Hex(0x8a5a10));
  for (int k = 0; k < 3; ++k) {
    art::EllipsePath(cr, 9.5, 6.5 + k * 2.5, 0.9, 0.9);
    art::SetSource(cr, Hex(0x8a5a10));
    cairo_fill(cr);
  }
}

void PanPipes(cairo_t* cr) {
  for (int k = 0; k < 6; ++k) {
    // Pipes hang from y = 2 and shorten from 15 to 6. The shortest still reaches y = 8, so the
    // binding at 6.5 crosses all six.
    const double h = 15 - k * 1.8;
    cairo_rectangle(cr, 3 + k * 2.8, 2, 2.6, h);
    FillInk(cr, k % 2 ? Hex(0xd8c070) : Hex(0xecd890), 0.7);
  }
  Line(cr, 2, 6.5, 20, 6.5, Hex(0x8a3a18), 1.4);
}

void Screen(cairo_t* cr, Rgb trace) {
  art::RoundedRectPath(cr, {1.5, 2.5, 19, 13}, 2);
  FillInk(cr, Hex(0x1a2030));
  cairo_move_to(cr, 3.5, 12);
  // Each tooth climbs on a slant over 5 pixels and drops straight down, a sawtooth that ends at x
  // = 18.5.
  for (int k = 0; k < 3; ++k) {
    cairo_line_to(cr, 3.5 + k * 5 + 5, 5.5);
    cairo_line_to(cr, 3.5 + k * 5 + 5, 12);
  }
  scene::Stroke(cr, trace, 1.3);
}

void PadIcon(cairo_t* cr) {
  art::RoundedRectPath(cr, {1.5, 3.5, 19, 12}, 2);
  FillInk(cr, Hex(0x7a50c8));
  for (int k = 0; k < 3; ++k) {
    art::EllipsePath(cr, 5 + k * 4, 7, 1.4, 1.4);
    FillInk(cr, Hex(0xffe0a0), 0.6);
  }
  cairo_move_to(cr, 3.5, 12.5);
  // Leaves the joint in the direction in which the first curve arrives, so the wave has no kink
  // there.
  cairo_curve_to(cr, 7, 9, 10, 16, 13.5, 12.5);
  cairo_curve_to(cr, 16, 10, 17, 11, 18.5, 12);
  scene::Stroke(cr, Hex(0xa8f0ff), 1.2);
}

void Sparkle(cairo_t* cr) {
  auto star = [&](double x, double y, double r, Rgb c) {
    for (int i = 0; i < 8; ++i) {
      // Eight points 45 degrees apart, starting straight up, alternate between the full radius and
      // 0.32 of it, which makes four spikes. The large star has tips at 7.5 and notches at 2.4.
      const double a = -M_PI / 2 + i * M_PI / 4, d = i % 2 ? r * 0.32 : r;
      if (i == 0)
        cairo_move_to(cr, x + d * std::cos(a), y + d * std::sin(a));
      else
        cairo_line_to(cr, x + d * std::cos(a), y + d * std::sin(a));
    }
    cairo_close_path(cr);
    FillInk(cr, c, 0.8);
  };
  star(9, 10, 7.5, Hex(0xff80e0));
  star(17.5, 4.5, 3.8, Hex(0x80f0ff));
  star(18, 14, 2.8, Hex(0xfff080));
}

void Banjo(cairo_t* cr) {
  InkLine(cr, 9, 11, 20, 1.5, Hex(0x8a5020), 1.6);
  art::EllipsePath(cr, 7.5, 11, 6, 6);
  FillInk(cr, Hex(0xb07838));
  art::EllipsePath(cr, 7.5, 11, 4.3, 4.3);
  FillInk(cr, Hex(0xfaf2dc), 0.6);
  // Drawn last so that the string lies over both the skin and the neck.
  Line(cr, 6, 12.5, 19, 2.5, Hex(0x6a6a6a), 0.5);
}

void Snare(cairo_t* cr) {
  cairo_rectangle(cr, 3, 9, 16, 6);
  FillInk(cr, Hex(0xe04040));
  // The lower ellipse rounds off the shell's flat bottom, and the head then covers its flat top.
  // Rods and sticks follow because they lie over both.
  art::EllipsePath(cr, 11, 15, 8, 2.2);
  FillInk(cr, Hex(0xb02828));
  art::EllipsePath(cr, 11, 9, 8, 2.4);
  FillInk(cr, Hex(0xf8f4e8));
  for (double x : {5.5, 11.0, 16.5}) Line(cr, x, 10.5, x, 15.5, Hex(0xf0d070), 0.8);
  InkLine(cr, 2, 2, 12, 7.5, Hex(0xf0d8a0), 1);
  InkLine(cr, 20, 2, 10, 7.5, Hex(0xf0d8a0), 1);
}

void SpeakerIcon(cairo_t* cr) {
  Polygon(cr, {{2, 7}, {6, 7}, {11, 2.5}, {11, 15.5}, {6, 11}, {2, 11}});
  FillInk(cr, Hex(0xc0c8d8));
  for (int k = 0; k < 3; ++k) {
    // The arcs have radii 3.5, 6.5 and 9.5, the widest reaching x = 20.5. Each is stroked before
    // the next begins, since cairo_arc would join a leftover point to the new arc with a line.
    cairo_arc(cr, 11, 9, 3.5 + k * 3, -0.8, 0.8);
    scene::Stroke(cr, kInk, 2.4);
    cairo_arc(cr, 11, 9, 3.5 + k * 3, -0.8, 0.8);
    scene::Stroke(cr, Hex(0x90e8ff), 1.0);
  }
}

}  // namespace

bool MakeInstrumentArt(ArtSet& set) {
  // The position in this table is the instrument class and the number in the file name, so
  // reordering entries would give classes the wrong pictures. Screen needs a trace colour and is
  // therefore wrapped in a lambda.
  const std::function<void(cairo_t*)> painters[14] = {
      Keyboard,   Mallets,    GuitarIcon,
      ViolinIcon, Choir,      Trumpet,
      SaxIcon,    PanPipes,   [](cairo_t* cr) { Screen(cr, Hex(0x70ff90)); },
      PadIcon,    Sparkle,    Banjo,
      Snare,      SpeakerIcon};
  art::QuantizeOptions options;
  options.allowed = game::StableIndexes(set);
  options.transparent_key = kInstrumentKey;
  options.alpha_threshold = 100;
  for (int k = 0; k < 14; ++k) {
    // A new canvas for each picture keeps one icon's pixels and cairo settings out of the next.
    // The first picture that cannot be added ends the run, and the caller reads the reason from
    // the set.
    art::Canvas canvas(game::kInstW, game::kInstH);
    painters[k](canvas.Cr());
    if (!set.Add("Inst" + std::to_string(k) + ".bmp", canvas, options)) return false;
  }
  return true;
}

}  // namespace tam::tools::artgen
