/*
 * Turns SDL's joystick and game controller events into presses and releases of single controls,
 * appended to the caller's list. Handle takes one SDL event and passes it to Add, Remove, Axis,
 * Hat or Set, looking devices up by instance id. Axis and Hat reduce positions to up or down per
 * direction, and Set turns these into events only where they differ from the device's held list.
 * That list is also what Remove and ReleaseAll use to release whatever is still down.
 */
#include "platform/game_controllers.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "platform/trace.h"

namespace tam::platform {
namespace {

// An axis is down beyond half its travel from its rest, and up again within a quarter of it (so a
// turntable that wavers at the edge does not press twice).
constexpr int kAxisPress = 16384;
// The gap below kAxisPress is the hysteresis: an offset between the two thresholds leaves a
// control as it was.
constexpr int kAxisRelease = 8192;

// Closing a pad also lets go of the joystick obtained from it, so that joystick is never closed on
// its own.
struct PadCloser {
  void operator()(SDL_GameController* pad) const { SDL_GameControllerClose(pad); }
};
struct JoystickCloser {
  void operator()(SDL_Joystick* joystick) const { SDL_JoystickClose(joystick); }
};

const char* KindName(ControllerKind kind) { return kind == ControllerKind::kGamepad ? "gamepad" : "joystick"; }

}  // namespace

// SDL reports the joysticks already plugged in as added devices after this, so they reach Add the
// same way as later ones.
bool StartGameControllers() {
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
    Trace("Controllers: SDL's joystick support cannot start (%s): the game plays from the keyboard\n", SDL_GetError());
    return false;
  }
  return true;
}

// An opened device owns either pad or joystick, and Handle tests pad to decide which family of
// events to accept from it.
struct GameControllers::Device {
  ControllerInfo info;
  std::unique_ptr<SDL_GameController, PadCloser> pad;  // a gamepad's
  std::unique_ptr<SDL_Joystick, JoystickCloser> joystick;  // any other joystick's
  std::vector<int> axis_rest;  // each joystick axis where it rested when opened
  std::vector<Control> held;   // the controls down now
};

GameControllers::GameControllers() = default;
// Defined here because destroying the devices needs the complete Device type.
GameControllers::~GameControllers() = default;

GameControllers::Device* GameControllers::FindDevice(int32_t id) {
  for (auto& device : devices_)
    if (device->info.id == id) return device.get();
  return nullptr;
}

const ControllerInfo* GameControllers::Find(int32_t id) const {
  for (const auto& device : devices_)
    if (device->info.id == id) return &device->info;
  return nullptr;
}

std::vector<ControllerInfo> GameControllers::Devices() const {
  std::vector<ControllerInfo> out;
  for (const auto& device : devices_) out.push_back(device->info);
  return out;
}

// Takes SDL's device index, which shifts as devices come and go; everything after the opening uses
// the instance id, which stays with the device while it is connected.
void GameControllers::Add(int device_index) {
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
  if (id < 0 || FindDevice(id)) return;
  auto device = std::make_unique<Device>();
  SDL_Joystick* joystick = nullptr;
  if (SDL_IsGameController(device_index)) {
    device->pad.reset(SDL_GameControllerOpen(device_index));
    if (device->pad) {
      joystick = SDL_GameControllerGetJoystick(device->pad.get());
      device->info.kind = ControllerKind::kGamepad;
      const char* name = SDL_GameControllerName(device->pad.get());
      device->info.name = name ? name : "";
    }
  } else {
    device->joystick.reset(SDL_JoystickOpen(device_index));
    joystick = device->joystick.get();
    if (joystick) {
      const char* name = SDL_JoystickName(joystick);
      device->info.name = name ? name : "";
      for (int axis = 0; axis < SDL_JoystickNumAxes(joystick); ++axis) {
        Sint16 rest = 0;
        // Some axes rest at one end of their range, so zero cannot be assumed; without a recorded
        // initial state the current position serves as the rest.
        if (!SDL_JoystickGetAxisInitialState(joystick, axis, &rest)) rest = SDL_JoystickGetAxis(joystick, axis);
        device->axis_rest.push_back(rest);
      }
    }
  }
  if (!joystick) {
    Trace("Controllers: a device cannot be opened (%s)\n", SDL_GetError());
    return;
  }
  device->info.id = SDL_JoystickInstanceID(joystick);
  Trace("Controllers: \"%s\" connected (%s, %d buttons, %d axes, %d hats)\n", device->info.name.c_str(),
        KindName(device->info.kind), SDL_JoystickNumButtons(joystick), SDL_JoystickNumAxes(joystick),
        SDL_JoystickNumHats(joystick));
  devices_.push_back(std::move(device));
}

void GameControllers::Remove(int32_t id, std::vector<ControlEvent>& out) {
  const auto it = std::find_if(devices_.begin(), devices_.end(), [id](const auto& d) { return d->info.id == id; });
  if (it == devices_.end()) return;
  Device& device = **it;
  // Releases are written straight to the list, since Set would erase from held while this loop
  // walks it.
  for (const Control& control : device.held) out.push_back({id, control, false});
  Trace("Controllers: \"%s\" disconnected\n", device.info.name.c_str());
  devices_.erase(it);
}

// Repeated downs and ups yield nothing. While accepting_ is false a press is neither reported nor
// recorded, so its later release is silent too; releases of held controls always pass.
void GameControllers::Set(Device& device, Control control, bool down, std::vector<ControlEvent>& out) {
  const auto held = std::find(device.held.begin(), device.held.end(), control);
  if (down) {
    if (held != device.held.end() || !accepting_) return;
    device.held.push_back(control);
  } else {
    if (held == device.held.end()) return;
    device.held.erase(held);
  }
  out.push_back({device.info.id, control, down});
}

// Treats one axis as two controls, one each side of its rest. For a joystick axis resting at
// -32768, the value -16000 gives offset 16768 and presses plus; at -20000 the offset 12768 keeps
// it held, and at -25000 the offset 7768 releases it.
void GameControllers::Axis(Device& device, bool pad, uint8_t axis, int value, std::vector<ControlEvent>& out) {
  const int rest = !pad && axis < device.axis_rest.size() ? device.axis_rest[axis] : 0;
  const int offset = value - rest;
  const Control plus{pad ? ControlKind::kPadAxisPlus : ControlKind::kAxisPlus, axis};
  const Control minus{pad ? ControlKind::kPadAxisMinus : ControlKind::kAxisMinus, axis};
  auto is_held = [&](Control c) { return std::find(device.held.begin(), device.held.end(), c) != device.held.end(); };
  const bool plus_down = is_held(plus) ? offset > kAxisRelease : offset > kAxisPress;
  const bool minus_down = is_held(minus) ? offset < -kAxisRelease : offset < -kAxisPress;
  // The way it left goes up before the way it came to goes down.
  if (!plus_down) Set(device, plus, false, out);
  if (!minus_down) Set(device, minus, false, out);
  if (plus_down) Set(device, plus, true, out);
  if (minus_down) Set(device, minus, true, out);
}

// The value holds all directions at once, so a diagonal has two bits set. Going from up to
// up-right only presses right, as Set ignores the up already held; going from up to right releases
// up first.
void GameControllers::Hat(Device& device, uint8_t hat, uint8_t value, std::vector<ControlEvent>& out) {
  static constexpr std::pair<uint8_t, ControlKind> kDirections[] = {{SDL_HAT_UP, ControlKind::kHatUp},
                                                                    {SDL_HAT_RIGHT, ControlKind::kHatRight},
                                                                    {SDL_HAT_DOWN, ControlKind::kHatDown},
                                                                    {SDL_HAT_LEFT, ControlKind::kHatLeft}};
  for (const auto& [bit, kind] : kDirections)
    if (!(value & bit)) Set(device, {kind, hat}, false, out);
  for (const auto& [bit, kind] : kDirections)
    if (value & bit) Set(device, {kind, hat}, true, out);
}

// Answers whether the event belonged to joysticks or controllers, even when it added nothing to
// the list.
bool GameControllers::Handle(const SDL_Event& e, std::vector<ControlEvent>& out) {
  switch (e.type) {
    case SDL_JOYDEVICEADDED: Add(e.jdevice.which); return true;
    case SDL_JOYDEVICEREMOVED: Remove(e.jdevice.which, out); return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (Device* d = FindDevice(e.cbutton.which); d && d->pad)
        Set(*d, {ControlKind::kPadButton, e.cbutton.button}, e.type == SDL_CONTROLLERBUTTONDOWN, out);
      return true;
    case SDL_CONTROLLERAXISMOTION:
      if (Device* d = FindDevice(e.caxis.which); d && d->pad) Axis(*d, true, e.caxis.axis, e.caxis.value, out);
      return true;
    // A gamepad's joystick events are read through its layout above, never twice.
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      if (Device* d = FindDevice(e.jbutton.which); d && !d->pad)
        Set(*d, {ControlKind::kButton, e.jbutton.button}, e.type == SDL_JOYBUTTONDOWN, out);
      return true;
    case SDL_JOYAXISMOTION:
      if (Device* d = FindDevice(e.jaxis.which); d && !d->pad) Axis(*d, false, e.jaxis.axis, e.jaxis.value, out);
      return true;
    case SDL_JOYHATMOTION:
      if (Device* d = FindDevice(e.jhat.which); d && !d->pad) Hat(*d, e.jhat.hat, e.jhat.value, out);
      return true;
    default:
      // The rest of SDL's joystick and controller events (devices added twice, balls, batteries,
      // touchpads, sensors) mean nothing to the game.
      return e.type >= SDL_JOYAXISMOTION && e.type < SDL_FINGERDOWN;
  }
}

// A button still physically down gives no second release later, because it is no longer in held.
void GameControllers::ReleaseAll(std::vector<ControlEvent>& out) {
  for (auto& device : devices_) {
    for (const Control& control : device->held) out.push_back({device->info.id, control, false});
    device->held.clear();
  }
}

}  // namespace tam::platform
