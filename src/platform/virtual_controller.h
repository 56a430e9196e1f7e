#pragma once
#include <SDL2/SDL_joystick.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/controller_control.h"

namespace tam::platform {

// A device made by SDL itself (a virtual joystick), for scripted runs, tests and benchmarks on
// machines without one: SDL reports it as plugged in, the game opens it as any other, and what
// is set on its controls reaches the game at SDL's next look at its joysticks (the event pump's).
// A gamepad has every button and axis of SDL's game-controller layout, numbered as that layout
// is. Detached (unplugged) when destroyed. Main thread, or any thread for Set (SDL locks).
class VirtualController {
 public:
  // A gamepad named `name`, or nullptr (SDL's error in `error`).
  static std::unique_ptr<VirtualController> AttachGamepad(const std::string& name, std::string* error = nullptr);
  // A joystick named `name` with the given numbers of buttons, axes and hats, or nullptr.
  static std::unique_ptr<VirtualController> AttachJoystick(const std::string& name, int buttons, int axes, int hats,
                                                           std::string* error = nullptr);
  ~VirtualController();
  VirtualController(const VirtualController&) = delete;
  VirtualController& operator=(const VirtualController&) = delete;

  // A gamepad or a joystick, as attached.
  ControllerKind Kind() const { return kind_; }
  // Presses (down) or lets go of a control of this device's kind: a button, an axis turned all
  // the way that way (back to its middle when let go), a hat's direction. False for a control
  // the device does not have.
  bool Set(Control control, bool down);
  // Moves axis `axis` (from 0) to `value` (-32768..32767).
  bool SetAxis(uint8_t axis, int16_t value);
  // Unplugs the device now (the destructor does nothing more).
  void Detach();

 private:
  VirtualController(ControllerKind kind, SDL_Joystick* joystick, int hats)
      : kind_(kind), joystick_(joystick), hats_(static_cast<size_t>(hats), 0) {}
  static std::unique_ptr<VirtualController> Attach(ControllerKind kind, const std::string& name, int buttons, int axes,
                                                   int hats, std::string* error);

  ControllerKind kind_;
  SDL_Joystick* joystick_;  // our own opening of it, closed when detached
  std::vector<Uint8> hats_;  // each hat's directions held
};

}  // namespace tam::platform
