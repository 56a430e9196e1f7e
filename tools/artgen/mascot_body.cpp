// Body, head and face of the mascots, the extras round them, and the frame as a whole.
#include <algorithm>
#include <array>
#include <cmath>

#include "art/shapes.h"
#include "mascot_painter.h"
#include "scene_kit.h"

namespace tam::tools::artgen::mascot {
namespace {

using art::Hex;
using art::Rgb;
using scene::Polygon;

constexpr Rgb kWhite = Hex(0xffffff);
constexpr Rgb kMouth = Hex(0x8a1c24);
constexpr Rgb kBlush = Hex(0xff8a9a);

void Ellipse(cairo_t* cr, double x, double y, double rx, double ry) {
  art::EllipsePath(cr, x, y, rx, ry);
}

// The default width is the one FillInk uses, so open lines such as a smile match the outlines of
// filled shapes.
void InkLine(cairo_t* cr, double width = kLine) { scene::Stroke(cr, kInk, width); }

// Offsets are given for one side and multiplied by side, -1 for left and 1 for right, so the pair
// is mirrored about the head's centre. PaintHead calls this before the head itself, which hides
// the inner ends of the ears.
void PaintEars(cairo_t* cr, const Character& who) {
  const double x = kHead.x, y = kHead.y;
  for (int side : {-1, 1}) {
    switch (who.ears) {
      case Ears::kRound:
        Ellipse(cr, x + side * 9.5, y - 9.5, 5, 5);
        FillInk(cr, who.fur);
        Ellipse(cr, x + side * 9.5, y - 9.5, 2.6, 2.6);
        scene::Fill(cr, art::Mix(who.fur_light, who.accent, 0.3));
        break;
      case Ears::kPointed:
      case Ears::kTall:
        Polygon(cr, {{x + side * 4, y - 10}, {x + side * 12, y - 20}, {x + side * 13, y - 5}});
        FillInk(cr, who.fur);
        Polygon(cr,
                {{x + side * 6.5, y - 10}, {x + side * 11.3, y - 16.5}, {x + side * 11.6, y - 8}});
        scene::Fill(cr, who.accent);
        break;
      case Ears::kBig:
        Polygon(cr, {{x + side * 3, y - 9}, {x + side * 13, y - 23}, {x + side * 14, y - 3}});
        FillInk(cr, who.fur);
        // This tip uses the outer ear's own top point and two points on its edges, so the accent
        // colour caps the ear exactly. It is filled without ink and covers the inner half of the
        // outline there.
        Polygon(cr,
                {{x + side * 10.6, y - 19.6}, {x + side * 13, y - 23}, {x + side * 13.4, y - 16}});
        scene::Fill(cr, who.accent);
        Polygon(cr, {{x + side * 6, y - 9}, {x + side * 11.5, y - 17}, {x + side * 12, y - 6}});
        scene::Fill(cr, who.fur_light);
        break;
      case Ears::kTufts:
        Polygon(cr, {{x + side * 6, y - 11}, {x + side * 13, y - 19}, {x + side * 12, y - 8}});
        FillInk(cr, art::Scale(who.fur, 0.8));
        break;
      case Ears::kNone:
        break;
    }
  }
}

// Draws one eye centred on the point given. The size factor scales the white, the pupil and the
// width of the closed eye, while the glint and the line widths stay fixed.
void PaintEye(cairo_t* cr, double x, double y, Eyes eyes, double size) {
  switch (eyes) {
    case Eyes::kOpen:
    case Eyes::kWide: {
      const bool wide = eyes == Eyes::kWide;
      // A wide eye has a white 15% larger but a pupil of radius 1.0 instead of 1.9 by 2.3 and no
      // glint, which gives the startled look. The pupil is shifted the same way in both eyes, so
      // they look in one direction.
      Ellipse(cr, x, y, 3.0 * size * (wide ? 1.15 : 1), 3.7 * size * (wide ? 1.15 : 1));
      FillInk(cr, kWhite);
      Ellipse(cr, x + 0.3, y + 0.4, (wide ? 1.0 : 1.9) * size, (wide ? 1.0 : 2.3) * size);
      scene::Fill(cr, kInk);
      if (!wide) {
        Ellipse(cr, x - 0.5, y - 0.8, 0.8, 0.8);
        scene::Fill(cr, kWhite);
      }
      break;
    }
    case Eyes::kBlink:
      cairo_move_to(cr, x - 3 * size, y + 0.5);
      cairo_curve_to(cr, x - 1, y + 2.5, x + 1, y + 2.5, x + 3 * size, y + 0.5);
      InkLine(cr, 1.4);
      break;
    case Eyes::kHappy:
      // The control points lie above the ends, so the line arches upwards to about 1.5 above the
      // eye's centre. The blink above bends the other way.
      cairo_move_to(cr, x - 3 * size, y + 1.5);
      cairo_curve_to(cr, x - 1.5, y - 2.5, x + 1.5, y - 2.5, x + 3 * size, y + 1.5);
      InkLine(cr, 1.6);
      break;
    case Eyes::kDizzy:
      // Starting a new sub-path drops the current point, so the first cairo_line_to acts as a move
      // and no stray line leads into the spiral. The radius grows with the angle over two turns,
      // to about 4.3 at size 1.
      cairo_new_sub_path(cr);
      for (double t = 0; t < 4 * M_PI; t += 0.3) {
        const double r = 0.35 * t * size;
        cairo_line_to(cr, x + r * std::cos(t), y + r * std::sin(t));
      }
      InkLine(cr, 1.0);
      break;
  }
}

// Draws the mouth around the point given, with y growing downwards, so control points below the
// ends make a smile. Open curves are just inked; closed ones are filled as well.
void PaintMouth(cairo_t* cr, double x, double y, Mouth mouth) {
  switch (mouth) {
    case Mouth::kSmile:
      cairo_move_to(cr, x - 3, y);
      cairo_curve_to(cr, x - 1.5, y + 2.2, x + 1.5, y + 2.2, x + 3, y);
      InkLine(cr);
      break;
    case Mouth::kGrin:
      cairo_move_to(cr, x - 4.5, y - 0.5);
      cairo_curve_to(cr, x - 2, y + 3.5, x + 2, y + 3.5, x + 4.5, y - 0.5);
      cairo_close_path(cr);
      FillInk(cr, kWhite);
      break;
    case Mouth::kOpen:
      cairo_move_to(cr, x - 4, y - 0.5);
      cairo_curve_to(cr, x - 3, y + 5.5, x + 3, y + 5.5, x + 4, y - 0.5);
      cairo_close_path(cr);
      FillInk(cr, kMouth);
      Ellipse(cr, x, y + 3, 2, 1.1);
      scene::Fill(cr, Hex(0xff7080));
      break;
    case Mouth::kSing:
    case Mouth::kOh:
      // One ellipse serves both shapes with its radii swapped: wide and low for singing, narrow
      // and tall for a startled "oh".
      Ellipse(cr, x, y + 1, mouth == Mouth::kOh ? 1.6 : 2.0, mouth == Mouth::kOh ? 2.0 : 1.6);
      FillInk(cr, kMouth);
      break;
    case Mouth::kWavy:
      cairo_move_to(cr, x - 4, y + 1);
      cairo_curve_to(cr, x - 2.5, y - 1, x - 1.5, y - 1, x, y + 1);
      cairo_curve_to(cr, x + 1.5, y + 3, x + 2.5, y + 3, x + 4, y + 1);
      InkLine(cr);
      break;
  }
}

// Lays the face on the finished head: light patch, blush, eyes, then nose and mouth or beak. Later
// parts overlap earlier ones, so the eyes must follow the owl's discs and the penguin's face
// patch.
void PaintFace(cairo_t* cr, const Character& who, const Pose& pose) {
  const double x = kHead.x, y = kHead.y;
  const bool frog = who.face == Face::kFrog;
  if (who.face == Face::kOwl) {
    // The owl's face disc round both eyes.
    for (int side : {-1, 1}) {
      Ellipse(cr, x + side * 5.2, y - 0.5, 6.2, 6.4);
      scene::Fill(cr, who.fur_light);
    }
  } else if (who.face == Face::kPenguin) {
    Ellipse(cr, x, y + 2, 10, 9);
    scene::Fill(cr, who.fur_light);
  } else if (!frog) {
    Ellipse(cr, x, y + 6, 7.5, 5.2);
    scene::Fill(cr, who.fur_light);
  }
  for (int side : {-1, 1}) {
    Ellipse(cr, x + side * 8.5, y + 5, 2.4, 1.4);
    scene::Fill(cr, kBlush, 0.8);
  }
  if (frog) {
    for (int side : {-1, 1}) {
      // The frog's eyes sit on bumps of fur that rise above its flat head. The bumps are drawn
      // after the head, so their outlines show across its top edge.
      Ellipse(cr, x + side * 7, y - 9, 5.6, 5.2);
      FillInk(cr, who.fur);
      PaintEye(cr, x + side * 7, y - 9.3, pose.eyes, 1.05);
    }
  } else {
    for (int side : {-1, 1}) PaintEye(cr, x + side * 5.2, y - 0.5, pose.eyes, 1.0);
  }
  if (who.face == Face::kOwl || who.face == Face::kPenguin) {
    Polygon(cr, {{x - 3, y + 4}, {x + 3, y + 4}, {x, y + 8}});
    FillInk(cr, who.accent);
    // A beak has just two states. Open and "oh" add a small lower half; any other mouth leaves it
    // closed, and the return skips PaintMouth.
    if (pose.mouth == Mouth::kOpen || pose.mouth == Mouth::kOh) {
      Polygon(cr, {{x - 2.2, y + 8.5}, {x + 2.2, y + 8.5}, {x, y + 10.5}});
      FillInk(cr, who.accent);
    }
    return;
  }
  if (!frog) {
    Polygon(cr, {{x - 2, y + 3.2}, {x + 2, y + 3.2}, {x, y + 5.2}});
    scene::Fill(cr, kInk);
  }
  PaintMouth(cr, x, y + (frog ? 5 : 7), pose.mouth);
}

// Eight points 45 degrees apart alternate between the full radius and 0.38 of it, giving a sparkle
// with four tips. For r = 7 the inner points lie 2.66 from the centre. The turn is in radians.
void PaintStar(cairo_t* cr, double x, double y, double r, double turn) {
  for (int i = 0; i < 8; ++i) {
    const double a = turn + i * M_PI / 4, d = i % 2 ? r * 0.38 : r;
    if (i == 0)
      cairo_move_to(cr, x + d * std::cos(a), y + d * std::sin(a));
    else
      cairo_line_to(cr, x + d * std::cos(a), y + d * std::sin(a));
  }
  cairo_close_path(cr);
  FillInk(cr, Hex(0xffe060));
}

// Called after PaintMascot has undone the lean and hop, so these positions are fixed in the frame.
// The two upper stars follow just 30% of the hop: a lift of -5 moves them up 1.5 pixels. The note
// climbs from y 26 at rise 0 to 15.2 at rise 0.9.
void PaintExtras(cairo_t* cr, const Pose& pose) {
  if (pose.stars) {
    const double turn = pose.play * 0.8;
    PaintStar(cr, 10, 13 + pose.dy * 0.3, 7, turn);
    PaintStar(cr, 66, 10 + pose.dy * 0.3, 6, -turn);
    PaintStar(cr, 69, 31, 4.5, turn);
  }
  if (pose.note) {
    const double x = 64, y = 26 - pose.note_rise * 12;
    Ellipse(cr, x, y, 2.8, 2.1);
    FillInk(cr, Hex(0xfff0c0));
    cairo_move_to(cr, x + 2.4, y);
    cairo_line_to(cr, x + 2.4, y - 9);
    cairo_curve_to(cr, x + 5, y - 7, x + 7, y - 6, x + 6, y - 3);
    InkLine(cr, 1.3);
  }
}

}  // namespace

// Fills the current path and inks its edge on top, so half of the line falls inside the shape. The
// path is used up afterwards. Round joins keep sharp corners, such as ear tips, from growing
// spikes.
void FillInk(cairo_t* cr, art::Rgb fill) {
  art::SetSource(cr, fill);
  cairo_fill_preserve(cr);
  art::SetSource(cr, kInk);
  cairo_set_line_width(cr, kLine);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

// An arm is a thick ink line with a thinner fur line over it, which leaves 1.1 pixels of outline
// on each side. The paw goes on last and covers the end of both.
void PaintArm(cairo_t* cr, const Character& who, Anchor shoulder, Anchor paw) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, shoulder.x, shoulder.y);
  cairo_line_to(cr, paw.x, paw.y);
  scene::Stroke(cr, kInk, 6.2);
  cairo_move_to(cr, shoulder.x, shoulder.y);
  cairo_line_to(cr, paw.x, paw.y);
  scene::Stroke(cr, who.fur, 4.0);
  // The cap style stays set on the context, so it is put back to cairo's default before other open
  // lines are drawn.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  Ellipse(cr, paw.x, paw.y, 2.9, 2.9);
  FillInk(cr, who.face == Face::kPenguin ? who.fur : who.fur_light);
}

// Paints from back to front: the body hides the tops of the feet, and the knot hides where the two
// halves of the bow meet. The feet and the bow have fixed heights, so moving kBody vertically
// would not take them along.
void PaintBody(cairo_t* cr, const Character& who) {
  const bool penguin = who.face == Face::kPenguin;
  // Feet, body, belly, then the bow tie at the neck.
  for (int side : {-1, 1}) {
    Ellipse(cr, kBody.x + side * 6, 56.5, 5, 2.6);
    FillInk(cr, penguin ? who.accent : art::Scale(who.fur, 0.85));
  }
  Ellipse(cr, kBody.x, kBody.y, 11.5, 11);
  FillInk(cr, who.fur);
  Ellipse(cr, kBody.x, kBody.y + 2, 7, 7.5);
  art::SetSource(cr, who.fur_light);
  cairo_fill(cr);
  if (who.stripes) {
    for (int i = 0; i < 3; ++i) {
      for (int side : {-1, 1}) {
        cairo_move_to(cr, kBody.x + side * 11, kBody.y - 5 + i * 5);
        cairo_curve_to(cr, kBody.x + side * 8, kBody.y - 4 + i * 5, kBody.x + side * 7,
                       kBody.y - 2 + i * 5, kBody.x + side * 7.5, kBody.y + i * 5);
        scene::Stroke(cr, who.accent, 1.6);
      }
    }
  }
  Polygon(cr, {{kBody.x, 36}, {kBody.x - 6, 33}, {kBody.x - 6, 39}});
  FillInk(cr, who.outfit);
  Polygon(cr, {{kBody.x, 36}, {kBody.x + 6, 33}, {kBody.x + 6, 39}});
  FillInk(cr, who.outfit);
  Ellipse(cr, kBody.x, 36, 1.8, 1.8);
  FillInk(cr, art::Scale(who.outfit, 0.8));
}

// The mane and ears come before the head, so its outline closes over their inner parts. Markings
// on the head follow it, and the face comes last.
void PaintHead(cairo_t* cr, const Character& who, const Pose& pose) {
  const double x = kHead.x, y = kHead.y;
  if (who.mane) {
    for (int i = 0; i < 14; ++i) {
      // Each of the 14 spikes goes from a tip on the outer ellipse, through a dip half a step on,
      // to the next tip. The steps are about 25.7 degrees, and the last tip meets the first.
      const double a = i * 2 * M_PI / 14, b = a + M_PI / 14;
      if (i == 0) cairo_move_to(cr, x + 18 * std::cos(a), y + 17 * std::sin(a));
      cairo_line_to(cr, x + 14 * std::cos(b), y + 13.5 * std::sin(b));
      cairo_line_to(cr, x + 18 * std::cos(a + 2 * M_PI / 14), y + 17 * std::sin(a + 2 * M_PI / 14));
    }
    cairo_close_path(cr);
    FillInk(cr, who.accent);
  }
  PaintEars(cr, who);
  const bool frog = who.face == Face::kFrog;
  Ellipse(cr, x, y, frog ? 15 : kHeadR, frog ? 11 : kHeadR);
  FillInk(cr, who.fur);
  if (who.stripes) {
    // The zebra's mane and the stripes on its brow.
    for (int i = -2; i <= 2; ++i) {
      Polygon(cr,
              {{x + i * 2.6 - 1.4, y - 12}, {x + i * 2.6 + 1.4, y - 12}, {x + i * 2.6, y - 16}});
      FillInk(cr, who.accent);
    }
    for (int side : {-1, 1}) {
      for (int i = 0; i < 2; ++i) {
        cairo_move_to(cr, x + side * (12.5 - i), y - 6 + i * 5);
        cairo_line_to(cr, x + side * (8 - i), y - 4 + i * 5);
        scene::Stroke(cr, who.accent, 1.7);
      }
    }
  }
  if (frog) {
    for (int side : {-1, 1}) {
      Ellipse(cr, x + side * 10, y + 3, 1.6, 1.3);
      scene::Fill(cr, who.accent);
    }
  }
  PaintFace(cr, who, pose);
}

// Looks up the pose for a frame number. Numbers outside the table are clamped, so -1 gives the
// first idle pose and anything past the end gives the last fault pose. The rows fill Pose by
// position and must follow the order of its fields.
Pose PoseOf(int frame) {
  using E = Eyes;
  using M = Mouth;
  // lift, lean, stroke, eyes, mouth, stars, note, note rise, sweat, swirl
  static constexpr std::array<Pose, kFrames> kPoses = {{
      // Idle: a gentle bounce while playing, a blink, a sung note drifting up.
      {0, 0, 0.0, E::kOpen, M::kSmile, false, true, 0.0, false, false},
      {-1, 0.04, 0.5, E::kOpen, M::kSmile, false, true, 0.3, false, false},
      {-2, 0, 1.0, E::kOpen, M::kSing, false, true, 0.6, false, false},
      {-1, -0.04, 0.5, E::kBlink, M::kSmile, false, true, 0.9, false, false},
      {0, -0.02, 0.2, E::kOpen, M::kSing, false, false, 0, false, false},
      // Hit: jumps for joy among sparkles.
      {-5, 0, 1.0, E::kHappy, M::kOpen, true, false, 0, false, false},
      {-3, 0.07, 0.0, E::kHappy, M::kGrin, true, false, 0, false, false},
      {-6, -0.07, 1.0, E::kHappy, M::kOpen, true, false, 0, false, false},
      // Good: a pleased nod.
      {-1, 0.05, 0.7, E::kOpen, M::kGrin, false, true, 0.4, false, false},
      {0, -0.03, 0.2, E::kHappy, M::kSmile, false, false, 0, false, false},
      // Fault: dizzy, startled, sweating.
      {1, -0.1, 0.0, E::kDizzy, M::kWavy, false, false, 0, true, false},
      {1, 0.09, 0.0, E::kWide, M::kOh, false, false, 0, true, true},
      {1, -0.05, 0.3, E::kDizzy, M::kWavy, false, false, 0, false, true},
  }};
  return kPoses[static_cast<size_t>(std::clamp(frame, 0, kFrames - 1))];
}

// Paints one whole frame. Body, head and instrument share one transform, so they move as a single
// figure, and the instrument ends up in front.
void PaintMascot(cairo_t* cr, const Character& who, const Pose& pose) {
  cairo_save(cr);
  // Read from the bottom up: the figure is lifted by dy, then turned about the point (38, 58) by
  // its feet, so a lean swings the head while the feet nearly stay put. Because the lift happens
  // before the turn, a hop goes along the leaning body.
  cairo_translate(cr, 38, 58);
  cairo_rotate(cr, pose.tilt);
  cairo_translate(cr, -38, -58 + pose.dy);
  PaintBody(cr, who);
  PaintHead(cr, who, pose);
  PaintInstrument(cr, who, pose);
  if (pose.sweat) {
    const double x = kHead.x + 13, y = kHead.y - 8;
    cairo_move_to(cr, x, y - 4);
    cairo_curve_to(cr, x + 3, y, x + 3, y + 3, x, y + 3);
    cairo_curve_to(cr, x - 3, y + 3, x - 3, y, x, y - 4);
    FillInk(cr, Hex(0xa8dcff));
  }
  if (pose.swirl) {
    // Two and a half turns growing to a radius of about 8.5, flattened to 60% in height so the
    // swirl seems to lie above the head. Like the sweat drop, it is drawn inside the transform and
    // moves with the figure.
    cairo_new_sub_path(cr);
    for (double t = 0; t < 5 * M_PI; t += 0.25) {
      const double r = 0.55 * t;
      cairo_line_to(cr, kHead.x - 12 + r * std::cos(t), kHead.y - 18 + r * 0.6 * std::sin(t));
    }
    scene::Stroke(cr, Hex(0xd8d8e8), 1.3);
  }
  cairo_restore(cr);
  PaintExtras(cr, pose);
}

}  // namespace tam::tools::artgen::mascot
