#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "platform/controller_control.h"

namespace tam::platform {

// The lanes a controller plays (do to si), as the keyboard's seven lane keys.
inline constexpr int kControllerLanes = 7;
// The control that plays each lane on one device; a lane may have none.
using LaneControls = std::array<Control, kControllerLanes>;

// The default lanes of a kind of device. A gamepad: the d-pad's left, up and right under the left
// thumb, the left shoulder for the middle lane, X, Y and B under the right thumb. A joystick:
// its buttons 1 to 7.
LaneControls DefaultLaneControls(ControllerKind kind);

// Where one press of a control goes.
struct ControlRoute {
  int lane = -1;                        // the lane it plays (0..6), -1 for none
  std::optional<uint32_t> menu_key;     // else the key message it gives (a key-down)
};

// What the screen a press reaches does with controllers.
struct ControlScreen {
  bool plays_lanes = false;           // the lanes play here (a game, the calibration)
  std::optional<int> scratch_lane;    // the lane of a chart's turntable, when the screen has one
};

// The one place that says what a control does. On a screen that plays the lanes: the control of a
// lane in `lanes` plays it, a joystick's turntable (its first axis, turned either way) plays the
// scratch lane when the screen has one, and only the command controls give keys (a gamepad's
// Start Enter and Back Esc; a joystick's buttons 8 and 9 the same). Elsewhere every control
// gives its menu key: a gamepad's d-pad the arrows, A Enter and B Esc, Start and Back as above;
// a joystick's hat the arrows, buttons 1 and 2 Enter and Esc, the turntable Up and Down, buttons
// 8 and 9 as above.
ControlRoute RouteControl(ControllerKind kind, const LaneControls& lanes, Control control, const ControlScreen& screen);

// Whether the key dialog binds `control` to a lane: any control but the command controls, which
// give its Enter and Esc there.
bool Bindable(ControllerKind kind, Control control);

}  // namespace tam::platform
