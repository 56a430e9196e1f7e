#pragma once
// Where the latency screen draws and where it reacts to the mouse (right and bottom exclusive).
// Its pictures are drawn around these numbers by the content tools, in the options' style: the
// options' wall and title board, a dialog board with the click lamps and the current value, and
// the options' way back at the same place.
#include "platform/surface.h"

namespace tam::calibration_layout {

inline constexpr platform::Rect kBoard{70, 104, 570, 380};
// The pictures: the whole screen with every lamp dark, a lit lamp, a tap's mark and the lit
// buttons ("calib_btn%d.bmp", in Button order); the pointer is the options' own.
inline constexpr const char* kBackgroundPicture = "bgcalib.bmp";
inline constexpr const char* kLampPicture = "calib_lamp.bmp";
inline constexpr const char* kTapMarkPicture = "calib_tap.bmp";
inline constexpr const char* kButtonPictureFormat = "calib_btn%d.bmp";
// The line that says what to do now, or what the last calibration stored (centred on x).
inline constexpr int kTextCentreX = 320;
inline constexpr int kMessageTop = 152;
// One lamp a click; a click that has sounded lights its lamp.
inline constexpr int kLampCount = 16;
inline constexpr int kLampSize = 20;
inline constexpr int kLampStep = 27;
inline constexpr int kLampLeft = kTextCentreX - ((kLampCount - 1) * kLampStep + kLampSize) / 2;
inline constexpr int kLampTop = 184;
inline constexpr platform::Rect Lamp(int k) {
  return {kLampLeft + kLampStep * k, kLampTop, kLampLeft + kLampStep * k + kLampSize, kLampTop + kLampSize};
}
// Under each lamp a mark of every tap nearest its click, moved one pixel for every kTapMsPerPixel
// milliseconds early (left) or late (right), as far as kTapMaxShift.
inline constexpr int kTapMarkTop = kLampTop + kLampSize + 4;
inline constexpr int kTapMarkWidth = 7, kTapMarkHeight = 6;
inline constexpr int kTapMsPerPixel = 8;
inline constexpr int kTapMaxShift = 12;
// The latency in use, written in the 20-row bitmap font in palette colour kValueColor.
inline constexpr platform::Rect kValueField{240, 262, 400, 294};
inline constexpr uint8_t kValueColor = 255;
// The buttons: START (the clicks, as a lane key starts them), DEFAULT (0 ms) and BACK, the
// options' own way back.
enum Button { kStart, kDefault, kBack, kButtonCount };
inline constexpr platform::Rect kButtons[kButtonCount] = {
    {214, 322, 307, 349}, {333, 322, 426, 349}, {538, 436, 625, 463}};

}  // namespace tam::calibration_layout
