/*
 * Decides what one press on a controller does: play a lane, give a key message, or nothing.
 * RouteControl first turns away a control that is none or of the wrong kind, then asks MenuKey on
 * screens without lanes. On lane screens it tries the command keys, the bound lanes and last the
 * scratch lane. No state is kept, so the same arguments give the same route.
 */
#include "platform/controller_map.h"

#include <SDL2/SDL_gamecontroller.h>

namespace tam::platform {
namespace {

constexpr uint32_t kEscape = 0x011B, kEnter = 0x1C0D, kUp = 0x4800, kLeft = 0x4B00, kRight = 0x4D00, kDown = 0x5000;

constexpr Control Pad(SDL_GameControllerButton button) {
  return {ControlKind::kPadButton, static_cast<uint8_t>(button)};
}
// Takes the number as the settings write it, from 1, and stores SDL's from 0: Button(8) has index
// 7.
constexpr Control Button(int number) { return {ControlKind::kButton, static_cast<uint8_t>(number - 1)}; }

// The controls that are never a lane's: they give Enter and Esc everywhere, the key dialog's too.
std::optional<uint32_t> CommandKey(ControllerKind kind, Control c) {
  if (kind == ControllerKind::kGamepad) {
    if (c == Pad(SDL_CONTROLLER_BUTTON_START)) return kEnter;
    if (c == Pad(SDL_CONTROLLER_BUTTON_BACK)) return kEscape;
  } else {
    if (c == Button(8)) return kEnter;
    if (c == Button(9)) return kEscape;
  }
  return std::nullopt;
}

// The turntable of a joystick: its first axis, either way.
bool IsTurntable(ControllerKind kind, Control c) {
  return kind == ControllerKind::kJoystick && c.index == 0 &&
         (c.kind == ControlKind::kAxisPlus || c.kind == ControlKind::kAxisMinus);
}

std::optional<uint32_t> MenuKey(ControllerKind kind, Control c) {
  if (auto command = CommandKey(kind, c)) return command;
  if (kind == ControllerKind::kGamepad) {
    // Buttons and axes are numbered separately, each from 0. Without this test the left stick's
    // horizontal axis, index 0, would pass for button A and give Enter.
    if (c.kind != ControlKind::kPadButton) return std::nullopt;
    switch (c.index) {
      case SDL_CONTROLLER_BUTTON_A: return kEnter;
      case SDL_CONTROLLER_BUTTON_B: return kEscape;
      case SDL_CONTROLLER_BUTTON_DPAD_UP: return kUp;
      case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return kDown;
      case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return kLeft;
      case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return kRight;
      default: return std::nullopt;
    }
  }
  if (c == Button(1)) return kEnter;
  if (c == Button(2)) return kEscape;
  // This stands before the hat switch, which has no axis case and would answer nothing.
  if (IsTurntable(kind, c)) return c.kind == ControlKind::kAxisMinus ? kUp : kDown;
  if (c.index != 0) return std::nullopt;  // the first hat only
  switch (c.kind) {
    case ControlKind::kHatUp: return kUp;
    case ControlKind::kHatDown: return kDown;
    case ControlKind::kHatLeft: return kLeft;
    case ControlKind::kHatRight: return kRight;
    default: return std::nullopt;
  }
}

}  // namespace

LaneControls DefaultLaneControls(ControllerKind kind) {
  if (kind == ControllerKind::kGamepad) {
    return {Pad(SDL_CONTROLLER_BUTTON_DPAD_LEFT), Pad(SDL_CONTROLLER_BUTTON_DPAD_UP), Pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
            Pad(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), Pad(SDL_CONTROLLER_BUTTON_X), Pad(SDL_CONTROLLER_BUTTON_Y),
            Pad(SDL_CONTROLLER_BUTTON_B)};
  }
  return {Button(1), Button(2), Button(3), Button(4), Button(5), Button(6), Button(7)};
}

ControlRoute RouteControl(ControllerKind kind, const LaneControls& lanes, Control control, const ControlScreen& screen) {
  ControlRoute route;
  // A lane without a control holds none, so an empty control let through here would match that
  // lane and play it.
  if (control.IsNone() || KindOfControl(control.kind) != kind) return route;
  if (!screen.plays_lanes) {
    route.menu_key = MenuKey(kind, control);
    return route;
  }
  // Asked before the lanes, so a command control keeps its key even if `lanes` names it.
  if (auto command = CommandKey(kind, control)) {
    route.menu_key = command;
    return route;
  }
  // When two lanes hold the same control, the lower lane plays.
  for (int lane = 0; lane < kControllerLanes; ++lane)
    if (lanes[static_cast<size_t>(lane)] == control) {
      route.lane = lane;
      return route;
    }
  // Reached only when no lane took the control. With "+a1" bound to lane 2, that direction plays
  // lane 2 and "-a1" still plays the scratch lane.
  if (screen.scratch_lane && IsTurntable(kind, control)) route.lane = *screen.scratch_lane;
  return route;
}

// Shares CommandKey with RouteControl, so what is refused here is what would never reach a lane
// there.
bool Bindable(ControllerKind kind, Control control) {
  return !control.IsNone() && KindOfControl(control.kind) == kind && !CommandKey(kind, control);
}

}  // namespace tam::platform
