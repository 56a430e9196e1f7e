/*
 * Attaches a virtual joystick to SDL, opens it and plays input on it until it is detached. Both
 * public factories go through Attach, which hands out an object only once the device is attached
 * and open. Set and SetAxis then write through that open handle, and Detach closes it and removes
 * the device. A null joystick_ marks the detached state, in which both setters answer false.
 */
#include "platform/virtual_controller.h"

#include <SDL2/SDL.h>

namespace tam::platform {

std::unique_ptr<VirtualController> VirtualController::Attach(ControllerKind kind, const std::string& name, int buttons,
                                                             int axes, int hats, std::string* error) {
  // Zeroed so that the fields not set below, callbacks included, stay empty.
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  // A game controller's layout comes with it: SDL maps its buttons and axes in its own order.
  desc.type = kind == ControllerKind::kGamepad ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
  desc.nbuttons = static_cast<Uint16>(buttons);
  desc.naxes = static_cast<Uint16>(axes);
  desc.nhats = static_cast<Uint16>(hats);
  desc.name = name.c_str();
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  SDL_Joystick* joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
  if (!joystick) {
    // The message is taken before the detach below, which could replace SDL's error.
    if (error) *error = SDL_GetError();
    if (index >= 0) SDL_JoystickDetachVirtual(index);
    return nullptr;
  }
  return std::unique_ptr<VirtualController>(new VirtualController(kind, joystick, hats));
}

std::unique_ptr<VirtualController> VirtualController::AttachGamepad(const std::string& name, std::string* error) {
  // No hats: SDL's controller layout has the directional pad as four buttons.
  return Attach(ControllerKind::kGamepad, name, SDL_CONTROLLER_BUTTON_MAX, SDL_CONTROLLER_AXIS_MAX, 0, error);
}

std::unique_ptr<VirtualController> VirtualController::AttachJoystick(const std::string& name, int buttons, int axes,
                                                                     int hats, std::string* error) {
  return Attach(ControllerKind::kJoystick, name, buttons, axes, hats, error);
}

VirtualController::~VirtualController() { Detach(); }

void VirtualController::Detach() {
  if (!joystick_) return;
  // The id must be read while the joystick is still open; it is what finds the device again after
  // closing.
  const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
  SDL_JoystickClose(joystick_);
  joystick_ = nullptr;
  // SDL detaches by the device's place in its list, which moves as devices come and go.
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == id) {
      SDL_JoystickDetachVirtual(i);
      // Detaching changes the list being walked, so the loop must not go on.
      return;
    }
}

bool VirtualController::SetAxis(uint8_t axis, int16_t value) {
  return joystick_ && SDL_JoystickSetVirtualAxis(joystick_, axis, value) == 0;
}

bool VirtualController::Set(Control control, bool down) {
  // Button and axis numbers mean different things on a gamepad and a joystick, so a control of the
  // other kind is refused.
  if (!joystick_ || control.IsNone() || KindOfControl(control.kind) != kind_) return false;
  switch (control.kind) {
    case ControlKind::kPadButton:
    case ControlKind::kButton:
      return SDL_JoystickSetVirtualButton(joystick_, control.index, down ? SDL_PRESSED : SDL_RELEASED) == 0;
    case ControlKind::kPadAxisPlus:
    case ControlKind::kAxisPlus:
      return SDL_JoystickSetVirtualAxis(joystick_, control.index, down ? SDL_JOYSTICK_AXIS_MAX : 0) == 0;
    case ControlKind::kPadAxisMinus:
    case ControlKind::kAxisMinus:
      // Both directions share one axis, so the latest call decides: minus pressed while plus is
      // held swings it to the minimum, and letting either go centres it.
      return SDL_JoystickSetVirtualAxis(joystick_, control.index, down ? SDL_JOYSTICK_AXIS_MIN : 0) == 0;
    default: {
      // A gamepad is attached with no hats, so any index fails here.
      if (control.index >= hats_.size()) return false;
      Uint8& hat = hats_[control.index];
      Uint8 bit = SDL_HAT_UP;
      if (control.kind == ControlKind::kHatRight) bit = SDL_HAT_RIGHT;
      if (control.kind == ControlKind::kHatDown) bit = SDL_HAT_DOWN;
      if (control.kind == ControlKind::kHatLeft) bit = SDL_HAT_LEFT;
      // SDL takes a hat's whole state at once, so the held directions are kept in hats_. Up (1)
      // then right (2) gives 3, the diagonal; letting up go leaves 2.
      hat = static_cast<Uint8>(down ? hat | bit : hat & ~bit);
      return SDL_JoystickSetVirtualHat(joystick_, control.index, hat) == 0;
    }
  }
}

}  // namespace tam::platform
