#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tam::platform {

// The two kinds of device SDL reads: a game controller whose layout SDL knows (a gamepad: face
// buttons, shoulders, d-pad, sticks and triggers), and any other joystick (a seven-key controller
// with a turntable, a dance pad), known only by numbered buttons, axes and hats.
enum class ControllerKind : uint8_t { kGamepad, kJoystick };

// What a control of a device is: a gamepad's button or one direction of its axis (by SDL's
// game-controller numbering), or a joystick's numbered button, one direction of its axis, or one
// direction of its hat.
enum class ControlKind : uint8_t {
  kNone,
  kPadButton,
  kPadAxisPlus,
  kPadAxisMinus,
  kButton,
  kAxisPlus,
  kAxisMinus,
  kHatUp,
  kHatRight,
  kHatDown,
  kHatLeft,
};

// One control of a device that is either down or up: a button held, an axis turned past half
// its travel one way, a hat pressed one way.
struct Control {
  ControlKind kind = ControlKind::kNone;
  uint8_t index = 0;  // the button, axis or hat: SDL's SDL_GameControllerButton or Axis, or a number from 0
  bool operator==(const Control&) const = default;
  bool IsNone() const { return kind == ControlKind::kNone; }
};

// A control of a device that went down or up.
struct ControlEvent {
  int32_t device = -1;  // the device's SDL joystick instance id
  Control control;
  bool down = false;
};

// A connected device as the game sees it.
struct ControllerInfo {
  int32_t id = -1;   // SDL joystick instance id, never reused while the program runs
  std::string name;  // SDL's name of the device ("Xbox 360 Controller")
  ControllerKind kind = ControllerKind::kJoystick;
};

// The kind of device whose controls are of `kind` (gamepad controls or joystick ones).
ControllerKind KindOfControl(ControlKind kind);

// The control as the settings and scripts write it: a gamepad button by SDL's name ("a",
// "dpleft", "leftshoulder"), a gamepad axis by its name and direction ("+lefttrigger", "-leftx"),
// a joystick's button, axis or hat numbered from 1 ("b1", "+a1", "-a2", "h1up"); "-" for none.
std::string ControlText(Control control);
// The control of a text ControlText writes; nullopt for any other text.
std::optional<Control> ParseControl(std::string_view text);
// The control's short name as the key dialog shows it under a lane ("A", "LB", "LEFT", "LT",
// "B7", "A1+", "H1UP"); empty for none.
std::string ControlLabel(Control control);

}  // namespace tam::platform
