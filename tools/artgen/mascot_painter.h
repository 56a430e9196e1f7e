#pragma once
#include <cairo.h>

#include "mascot_cast.h"

// Draws one frame of a mascot into a kMascotW x kMascotH canvas (feet on the bottom edge).
namespace tam::tools::artgen::mascot {

enum class Eyes { kOpen, kBlink, kHappy, kDizzy, kWide };
enum class Mouth { kSmile, kSing, kOpen, kGrin, kWavy, kOh };

struct Pose {
  double dy = 0;    // lift of the whole body (negative: up)
  double tilt = 0;  // lean in radians round the feet
  double play = 0;  // 0..1: where the playing arm is in its stroke
  Eyes eyes = Eyes::kOpen;
  Mouth mouth = Mouth::kSmile;
  bool stars = false;    // sparkles round a Hit
  bool note = false;     // a music note floating up
  double note_rise = 0;  // how far it has risen, 0..1
  bool sweat = false;    // a drop of sweat after a Fault
  bool swirl = false;    // a little dizzy swirl over the head
};

// The pose of frame 0..kFrames-1.
Pose PoseOf(int frame);

// The whole frame: instrument, body, arms, face and extras.
void PaintMascot(cairo_t* cr, const Character& who, const Pose& pose);

// Parts, in the frame's own coordinates after the pose's lift and lean.
struct Anchor {
  double x, y;
};
inline constexpr Anchor kHead = {38, 24};
inline constexpr double kHeadR = 13;
inline constexpr Anchor kBody = {38, 45};
inline constexpr Anchor kLeftShoulder = {29, 39}, kRightShoulder = {47, 39};

void PaintBody(cairo_t* cr, const Character& who);
void PaintHead(cairo_t* cr, const Character& who, const Pose& pose);
// The instrument, in front of the body, with the arms that play it.
void PaintInstrument(cairo_t* cr, const Character& who, const Pose& pose);
// An arm from a shoulder to a paw.
void PaintArm(cairo_t* cr, const Character& who, Anchor shoulder, Anchor paw);

// The ink of every outline.
inline constexpr art::Rgb kInk = art::Hex(0x1a0e08);
inline constexpr double kLine = 1.1;
// Fills the current path with `fill` and outlines it in ink.
void FillInk(cairo_t* cr, art::Rgb fill);

}  // namespace tam::tools::artgen::mascot
