// Writes the seed corpus of controller_lanes_fuzz: the lanes of a gamepad and of a joystick as
// our own writer keeps them (the default maps, every kind of control, a name with blanks, '=' and
// Hangul), and hand-edited texts that are not lanes.
// Usage: controller_lanes_seeds <folder>
#include <SDL2/SDL_gamecontroller.h>

#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "settings/controller_lanes.h"

int main(int argc, char** argv) {
  using tam::fuzz::Text;
  using tam::platform::Control;
  using tam::platform::ControlKind;
  using tam::platform::ControllerKind;
  const tam::ControllerLanes pad{"Xbox 360 Controller", tam::platform::DefaultLaneControls(ControllerKind::kGamepad)};
  tam::ControllerLanes pad_axes = pad;
  pad_axes.device = "Pad = Left Hand \xED\x95\x9C";
  pad_axes.lanes[0] = {ControlKind::kPadAxisPlus, SDL_CONTROLLER_AXIS_TRIGGERLEFT};
  pad_axes.lanes[1] = {ControlKind::kPadAxisMinus, SDL_CONTROLLER_AXIS_LEFTX};
  pad_axes.lanes[6] = {};
  tam::ControllerLanes stick{"Seven Keys", tam::platform::DefaultLaneControls(ControllerKind::kJoystick)};
  tam::ControllerLanes stick_all = stick;
  stick_all.lanes[0] = {ControlKind::kAxisMinus, 0};
  stick_all.lanes[1] = {ControlKind::kAxisPlus, 15};
  stick_all.lanes[2] = {ControlKind::kHatUp, 0};
  stick_all.lanes[3] = {ControlKind::kHatLeft, 3};
  stick_all.lanes[4] = {ControlKind::kButton, 255};
  return tam::fuzz::WriteSeeds(argc, argv,
                               {{"pad", Text(tam::FormatControllerLanes(pad))},
                                {"pad_axes", Text(tam::FormatControllerLanes(pad_axes))},
                                {"stick", Text(tam::FormatControllerLanes(stick))},
                                {"stick_all", Text(tam::FormatControllerLanes(stick_all))},
                                {"mixed", Text("Pad=a b x y dpup b7 start")},
                                {"short", Text("Pad=a b x")},
                                {"empty", Text("=- - - - - - -")}});
}
