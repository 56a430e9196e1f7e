// The mascots' instruments and the arms that play them; `pose.play` moves the playing paw.
#include <cmath>

#include "art/shapes.h"
#include "mascot_painter.h"
#include "scene_kit.h"

namespace tam::tools::artgen::mascot {
namespace {

using art::Hex;
using art::Rgb;
using scene::Polygon;

constexpr Rgb kBrass = Hex(0xf0c050);
constexpr Rgb kBrassShade = Hex(0xa87820);
constexpr Rgb kWood = Hex(0xb06a30);
constexpr Rgb kWoodDark = Hex(0x6a3a18);
constexpr Rgb kSilver = Hex(0xdce4ee);
constexpr Rgb kString = Hex(0xfff4d0);

// Lays the path without painting it; each caller follows with FillInk or scene::Fill to use it up.
void Ellipse(cairo_t* cr, double x, double y, double rx, double ry) {
  art::EllipsePath(cr, x, y, rx, ry);
}

// cairo_move_to starts a new sub-path and does not clear old ones, so a path still pending in the
// context would be stroked along with the line. Call it once the previous shape has been painted.
void Line(cairo_t* cr, double x0, double y0, double x1, double y1, Rgb colour, double width) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  scene::Stroke(cr, colour, width);
}

void Drum(cairo_t* cr, const Character& who, const Pose& pose) {
  // A goblet drum standing in front, right of the body, struck with both paws in turn.
  const double x = 54;
  // The outline runs down the left side, across the foot and up the right, mirrored about x.
  // Closing it leaves a straight edge at y 40, which the drum head's ellipse covers, so the head
  // has to come after the shell.
  cairo_move_to(cr, x - 10, 40);
  cairo_curve_to(cr, x - 9, 47, x - 4, 48, x - 4, 51);
  cairo_line_to(cr, x - 7, 57.5);
  cairo_line_to(cr, x + 7, 57.5);
  cairo_line_to(cr, x + 4, 51);
  cairo_curve_to(cr, x + 4, 48, x + 9, 47, x + 10, 40);
  cairo_close_path(cr);
  FillInk(cr, kWood);
  // The cords converge towards the waist because the lower offset is 0.4 of the upper one: dx = -6
  // runs from x 48 to 51.6, inside the waist's half-width of 4.
  for (double dx : {-6.0, -2.0, 2.0, 6.0}) Line(cr, x + dx, 41.5, x + dx * 0.4, 50, kWoodDark, 0.8);
  Line(cr, x - 4.5, 51, x + 4.5, 51, who.outfit, 1.6);
  Ellipse(cr, x, 40, 10, 3.2);
  FillInk(cr, Hex(0xf4e4c0));
  const double lift = 5;
  // The two lifts are complementary. At play 0 the left paw is up at y 33 and the right rests at
  // 38; at play 1 they have swapped.
  PaintArm(cr, who, kLeftShoulder, {x - 5, 38 - lift * (1 - pose.play)});
  PaintArm(cr, who, kRightShoulder, {x + 5, 38 - lift * pose.play});
}

void Guitar(cairo_t* cr, const Character& who, const Pose& pose) {
  // The guitar is drawn lying flat along its own x axis, then moved to the belly and turned. With
  // y pointing down, the negative angle raises the neck to the right: the string's end at local x
  // 34 lands near (64, 30).
  cairo_save(cr);
  cairo_translate(cr, 35, 48);
  cairo_rotate(cr, -0.55);
  // Neck and headstock first, then the body over them.
  cairo_rectangle(cr, 6, -1.6, 26, 3.2);
  FillInk(cr, kWoodDark);
  cairo_rectangle(cr, 31, -2.8, 6, 5.6);
  FillInk(cr, who.accent);
  cairo_move_to(cr, -12, 0);
  cairo_curve_to(cr, -12, -9, -4, -8, -2, -5);
  cairo_curve_to(cr, 1, -7, 8, -6, 8, 0);
  cairo_curve_to(cr, 8, 6, 1, 7, -2, 5);
  cairo_curve_to(cr, -4, 8, -12, 9, -12, 0);
  cairo_close_path(cr);
  FillInk(cr, who.outfit);
  Ellipse(cr, -3, 0, 2.4, 2.4);
  scene::Fill(cr, kInk);
  Line(cr, -9, 0, 34, 0, kString, 0.6);
  cairo_restore(cr);
  // The arms come after cairo_restore because shoulders and paws are in frame coordinates. The
  // left paw strums from (33, 44) to (35, 47), while the right one stays about 24 units along the
  // tilted neck. Moving or turning the guitar means working out both paws again.
  PaintArm(cr, who, kLeftShoulder, {33 + 2 * pose.play, 44 + 3 * pose.play});
  PaintArm(cr, who, kRightShoulder, {55, 34});
}

void Flute(cairo_t* cr, const Character& who, const Pose& pose) {
  // A silver flute held to the right of the mouth, fingers lifting in turn.
  cairo_save(cr);
  cairo_translate(cr, 38, 32);
  cairo_rotate(cr, -0.12);
  cairo_rectangle(cr, -2, -1.7, 34, 3.4);
  FillInk(cr, kSilver);
  for (int k = 0; k < 5; ++k) {
    Ellipse(cr, 10 + k * 4, 0, 0.9, 0.9);
    scene::Fill(cr, Hex(0x6a7890));
  }
  cairo_restore(cr);
  // The paws move one pixel in opposite directions: y 31 and 29 at play 0, both at 30 at play 1.
  PaintArm(cr, who, kLeftShoulder, {49, 31 - pose.play});
  PaintArm(cr, who, kRightShoulder, {59, 30 - (1 - pose.play)});
}

void Tuba(cairo_t* cr, const Character& who, const Pose& pose) {
  // A brass coil in front of the belly with its bell opening up and to the right.
  Line(cr, 38, 32, 38, 36, kBrassShade, 2.4);
  // A dark ellipse over a larger brass one leaves a ring that reads as the coil. The bell pipe and
  // then its rim follow, each covering the joint with the part before.
  Ellipse(cr, 39, 47, 12, 9.5);
  FillInk(cr, kBrass);
  Ellipse(cr, 39, 47, 6.5, 4.5);
  FillInk(cr, kBrassShade);
  cairo_move_to(cr, 46, 40);
  cairo_curve_to(cr, 50, 34, 53, 28, 54, 22);
  cairo_line_to(cr, 62, 24);
  cairo_curve_to(cr, 58, 30, 55, 36, 50, 43);
  cairo_close_path(cr);
  FillInk(cr, kBrass);
  cairo_save(cr);
  cairo_translate(cr, 58.5, 21.5);
  cairo_rotate(cr, 0.3);
  Ellipse(cr, 0, 0, 8, 3.2);
  FillInk(cr, kBrass);
  Ellipse(cr, 0, 0, 5.5, 1.8);
  scene::Fill(cr, Hex(0x5a3a08));
  cairo_restore(cr);
  for (int k = 0; k < 3; ++k) {
    // Only the middle valve (k = 1) moves, by up to 1.5 pixels. The right paw below uses the same
    // term, so the two stay together; change both or neither.
    cairo_rectangle(cr, 35 + k * 3.4, 37 - (k == 1 ? pose.play * 1.5 : 0), 2.4, 4);
    FillInk(cr, kSilver);
  }
  PaintArm(cr, who, kLeftShoulder, {31, 48});
  PaintArm(cr, who, kRightShoulder, {39, 37 - pose.play * 1.5});
}

void Xylophone(cairo_t* cr, const Character& who, const Pose& pose) {
  // A row of wooden bars on a frame in front, struck with two mallets.
  cairo_rectangle(cr, 6, 53, 64, 3);
  FillInk(cr, kWoodDark);
  // Bars are 6.2 wide at a step of 7.6, so the last one ends at x 67.4, within the frame's 6..70.
  // Their heights shrink from 11 to 6.1 about a common centre line at y 51.5.
  for (int k = 0; k < 8; ++k) {
    const double h = 11 - k * 0.7;
    cairo_rectangle(cr, 8 + k * 7.6, 53.5 - h / 2 - 2, 6.2, h);
    FillInk(cr, k % 2 ? Hex(0xe8a860) : Hex(0xf4c880));
  }
  // The paws close in on each other as play grows, left from x 24 to 32 and right from 52 to 44.
  // The mallet heads sit 6 further out, at 26 and 50 when closest, so they don't cross.
  const Anchor left{24 + 8 * pose.play, 40}, right{52 - 8 * pose.play, 42 - 3 * pose.play};
  for (const auto& [paw, head] :
       {std::pair{left, Anchor{left.x - 6, 48}}, std::pair{right, Anchor{right.x + 6, 48}}}) {
    Line(cr, paw.x, paw.y, head.x, head.y, kWoodDark, 1.4);
    Ellipse(cr, head.x, head.y, 2.2, 2.2);
    FillInk(cr, Hex(0xff5050));
  }
  // The arms reuse the anchors the sticks started from and are painted last, over the stick ends.
  PaintArm(cr, who, kLeftShoulder, left);
  PaintArm(cr, who, kRightShoulder, right);
}

void Sax(cairo_t* cr, const Character& who, const Pose& pose) {
  // The neck from the mouth, the body down the right side and the bell turned up.
  cairo_move_to(cr, 38, 31);
  cairo_curve_to(cr, 44, 31, 47, 33, 47, 38);
  scene::Stroke(cr, kInk, 3.6);
  cairo_move_to(cr, 38, 31);
  cairo_curve_to(cr, 44, 31, 47, 33, 47, 38);
  scene::Stroke(cr, kBrass, 2);
  cairo_move_to(cr, 44, 37);
  cairo_line_to(cr, 50, 37);
  cairo_curve_to(cr, 51, 45, 52, 51, 52, 53);
  cairo_curve_to(cr, 55, 55, 59, 52, 59, 46);
  cairo_line_to(cr, 65, 44);
  cairo_line_to(cr, 63, 50);
  cairo_curve_to(cr, 62, 57, 52, 60, 46, 55);
  cairo_curve_to(cr, 44, 50, 44, 44, 44, 37);
  cairo_close_path(cr);
  FillInk(cr, kBrass);
  for (int k = 0; k < 4; ++k) {
    Ellipse(cr, 47, 41 + k * 3.5, 1.2, 1.2);
    scene::Fill(cr, kBrassShade);
  }
  // The paws shift by one pixel in opposite directions, like fingers working different keys.
  PaintArm(cr, who, kLeftShoulder, {45, 41 + pose.play});
  PaintArm(cr, who, kRightShoulder, {49, 49 - pose.play});
}

void Violin(cairo_t* cr, const Character& who, const Pose& pose) {
  // Under the chin on the left, the neck pointing out left; the bow crosses the strings.
  cairo_save(cr);
  // The local origin is the middle of the violin's body and the neck runs towards negative x. The
  // turn of 0.45 lifts that end, putting the scroll near (7, 29); the left paw at (14, 34) lies on
  // the neck.
  cairo_translate(cr, 26, 38);
  cairo_rotate(cr, 0.45);
  cairo_rectangle(cr, -20, -1.4, 12, 2.8);
  FillInk(cr, kWoodDark);
  Ellipse(cr, -21, 0, 2.2, 2.2);
  FillInk(cr, kWoodDark);
  cairo_move_to(cr, -8, 0);
  cairo_curve_to(cr, -8, -6, -2, -6, 0, -4);
  cairo_curve_to(cr, 2, -6, 8, -6, 8, 0);
  cairo_curve_to(cr, 8, 6, 2, 6, 0, 4);
  cairo_curve_to(cr, -2, 6, -8, 6, -8, 0);
  cairo_close_path(cr);
  FillInk(cr, Hex(0xc8602a));
  Line(cr, -19, 0, 6, 0, kString, 0.6);
  cairo_restore(cr);
  // The bow slides sideways from centre x 44 to 34 at a fixed slope. The right paw, 4 right of the
  // centre at y 43, stays on it, since the bow's height there is about 43.3.
  const double bx = 44 - 10 * pose.play;
  Line(cr, bx - 14, 30 + 3, bx + 14, 46 + 3, kInk, 2.0);
  Line(cr, bx - 14, 30 + 3, bx + 14, 46 + 3, Hex(0xf0e0c0), 0.9);
  PaintArm(cr, who, kLeftShoulder, {14, 34});
  PaintArm(cr, who, kRightShoulder, {bx + 4, 43});
}

void Keytar(cairo_t* cr, const Character& who, const Pose& pose) {
  // A keyboard slung across the body, its neck up to the right.
  cairo_save(cr);
  cairo_translate(cr, 36, 48);
  cairo_rotate(cr, -0.32);
  art::RoundedRectPath(cr, {-17, -5.5, 30, 11}, 3);
  FillInk(cr, who.outfit);
  cairo_rectangle(cr, 13, -2.5, 14, 5);
  FillInk(cr, Hex(0x303038));
  cairo_rectangle(cr, -14, -2.5, 22, 6);
  FillInk(cr, Hex(0xffffff));
  // Seven dividers split the 22-pixel keyboard into eight keys of 2.75. The loop skips both ends,
  // which the ink outline already marks.
  for (int k = 1; k < 8; ++k) {
    const double kx = -14 + k * 2.75;
    Line(cr, kx, -2.5, kx, 3.5, kInk, 0.5);
    if (k % 7 != 3) {
      cairo_rectangle(cr, kx - 0.7, -2.5, 1.4, 3.5);
      scene::Fill(cr, kInk);
    }
  }
  cairo_restore(cr);
  PaintArm(cr, who, kLeftShoulder, {28 + 6 * pose.play, 49 - 2 * pose.play});
  PaintArm(cr, who, kRightShoulder, {58, 40});
}

}  // namespace

// There is no default case, so an Instrument value added without a case here would draw nothing.
// The arms would be missing too, because each instrument's function paints them itself.
void PaintInstrument(cairo_t* cr, const Character& who, const Pose& pose) {
  switch (who.instrument) {
    case Instrument::kDrum:
      Drum(cr, who, pose);
      break;
    case Instrument::kGuitar:
      Guitar(cr, who, pose);
      break;
    case Instrument::kFlute:
      Flute(cr, who, pose);
      break;
    case Instrument::kTuba:
      Tuba(cr, who, pose);
      break;
    case Instrument::kXylophone:
      Xylophone(cr, who, pose);
      break;
    case Instrument::kSax:
      Sax(cr, who, pose);
      break;
    case Instrument::kViolin:
      Violin(cr, who, pose);
      break;
    case Instrument::kKeytar:
      Keytar(cr, who, pose);
      break;
  }
}

}  // namespace tam::tools::artgen::mascot
