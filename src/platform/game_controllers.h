#pragma once
#include <SDL2/SDL_events.h>
#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_joystick.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/controller_control.h"

namespace tam::platform {

// Starts SDL's joystick and game-controller subsystems, with their events delivered whatever
// window has the focus (the event pump holds presses back itself while the game is in the
// background; SDL's own rule would lose every press under a display that gives no focus, such
// as the headless one). False, traced, when the system has no such subsystem.
bool StartGameControllers();

// Every connected game controller and joystick: each is opened when SDL reports it (those
// present at start-up and those plugged in later) and closed when it goes. Their buttons, axes
// and hats become control events: a gamepad's through SDL's game-controller layout, any other
// joystick's by number. An axis is down one way beyond half its travel from where it rested
// when it was opened, and up again within a quarter of it. Main thread only.
class GameControllers {
 public:
  GameControllers();
  ~GameControllers();
  GameControllers(const GameControllers&) = delete;
  GameControllers& operator=(const GameControllers&) = delete;

  // Reads one SDL event: a device added or removed, a button, axis or hat. Appends the controls
  // that went down or up (a device that goes lets every control it held go up). Answers whether
  // the event was a controller's.
  bool Handle(const SDL_Event& event, std::vector<ControlEvent>& out);
  // Every control held goes up (the window lost the focus).
  void ReleaseAll(std::vector<ControlEvent>& out);
  // While off, controls that go down are ignored (as if never pressed); their release too.
  void AcceptPresses(bool accept) { accepting_ = accept; }

  // The connected devices, in the order they were connected.
  std::vector<ControllerInfo> Devices() const;
  // The device of an instance id, or nullptr when it is not connected.
  const ControllerInfo* Find(int32_t id) const;

 private:
  struct Device;
  void Add(int device_index);
  void Remove(int32_t id, std::vector<ControlEvent>& out);
  Device* FindDevice(int32_t id);
  // The control goes down or up on `device` (nothing when it already is).
  void Set(Device& device, Control control, bool down, std::vector<ControlEvent>& out);
  void Axis(Device& device, bool pad, uint8_t axis, int value, std::vector<ControlEvent>& out);
  void Hat(Device& device, uint8_t hat, uint8_t value, std::vector<ControlEvent>& out);

  std::vector<std::unique_ptr<Device>> devices_;
  bool accepting_ = true;
};

}  // namespace tam::platform
