/*
 * Turns SDL's events into a bounded queue of input events and into immediate handler calls.
 * PumpPass and PumpKeys take events from SDL and hand them to Translate, which offers each to the
 * controllers first and then sorts it by type; Pop gives the queued ones out later. Between events
 * the pump remembers the mouse position and whether the Enter of an Alt+Enter is held.
 */
#include "platform/event_pump.h"

#include <algorithm>

#include "platform/keyboard_map.h"
#include "platform/surface.h"

namespace tam::platform {
namespace {

// The type is registered on the first call and kept, so the posting and the reading side compare
// the same number.
uint32_t PadEventType() {
  static const uint32_t type = SDL_RegisterEvents(1);
  return type;
}

// The virtual-key code of either Alt key.
constexpr int kAltVirtualKey = 0x12;

// SDL's masks cover the left and the right key, so either one sets the modifier.
uint32_t Modifiers(uint16_t sdl_mod) {
  uint32_t m = 0;
  if (sdl_mod & KMOD_SHIFT) m |= kShiftModifier;
  if (sdl_mod & KMOD_CTRL) m |= kCtrlModifier;
  if (sdl_mod & KMOD_ALT) m |= kAltModifier;
  return m;
}

}  // namespace

EventPump::EventPump(KeyStateTable& keys, const Clock* clock) : keys_(keys), clock_(clock) { PadEventType(); }

// Both values travel inside the pointer fields themselves. They point to nothing, so no memory has
// to be freed after reading.
void EventPump::PostPadMessage(uint32_t w, uint32_t l) {
  SDL_Event e{};
  e.type = PadEventType();
  e.user.code = 1035;
  e.user.data1 = reinterpret_cast<void*>(static_cast<uintptr_t>(w));
  e.user.data2 = reinterpret_cast<void*>(static_cast<uintptr_t>(l));
  SDL_PushEvent(&e);
}

// A full queue drops the newest event and keeps the older ones in order. A key dropped here has
// still changed the key table and is still told to on_key_state.
void EventPump::Queue(const InputEvent& event) {
  if (queue_.size() < kMaxQueued) queue_.push_back(event);
}

// Goes to the queue alone: the key table stays as it is and no handler is called.
void EventPump::Inject(const InputEvent& event) { Queue(event); }

std::optional<InputEvent> EventPump::Pop() {
  if (queue_.empty()) return std::nullopt;
  InputEvent e = queue_.front();
  queue_.pop_front();
  return e;
}

void EventPump::WaitForEvent(int millis) {
  // Given no event to fill, SDL leaves what arrived in its own queue, so the next pass still reads
  // it.
  SDL_WaitEventTimeout(nullptr, millis);
  // Without an event to take, SDL leaves the mark of a poll behind, and SDL_PollEvent does not
  // look at the devices again until it reaches it: the controllers' presses (and the window's
  // keys) would wait passes longer than they must once the game is in front again.
  SDL_FlushEvent(SDL_POLLSENTINEL);
}

void EventPump::PumpPass() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // The events not yet read stay in SDL's queue, in order, for the next pass.
    if (!Translate(e)) return;
  }
}

void EventPump::PumpKeys() {
  // SDL_PeepEvents does not gather input by itself, so without this call only events already
  // waiting would be found. Keys are then read before controls, whichever came first; their
  // timestamps still tell the order.
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYUP) == 1) Translate(e);
  // SDL's joystick and game-controller events lie between the mouse's and the touch screen's.
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_FINGERDOWN - 1) == 1) Translate(e);
}

// The handler must not pump events itself, as that could change control_events_ under this loop.
void EventPump::TellControls(const InputEvent& event) {
  for (const ControlEvent& control : control_events_) {
    InputEvent told = event;
    told.kind = control.down ? EventKind::kKeyDown : EventKind::kKeyUp;
    if (handlers_.on_control) handlers_.on_control(told, control);
  }
  // Emptied even without a handler, because the same list is passed to the controllers again for
  // the next event.
  control_events_.clear();
}

bool EventPump::TakeModeSwitchKey(const SDL_KeyboardEvent& key) {
  const SDL_Scancode code = key.keysym.scancode;
  if (code != SDL_SCANCODE_RETURN && code != SDL_SCANCODE_KP_ENTER) return false;
  // The release is swallowed only if its press was. Alt down, Enter down, Alt up, Enter up: the
  // last is still taken, though Alt is no longer held.
  if (key.type == SDL_KEYUP) {
    const bool taken = mode_switch_enter_down_;
    mode_switch_enter_down_ = false;
    return taken;
  }
  if (mode_switch_enter_down_) return true;  // its repeats, with or without Alt still held
  // SDL's modifier state, or the key table's (scripted and injected events carry no modifiers).
  const bool alt = (key.keysym.mod & KMOD_ALT) != 0 || keys_.IsDown(kAltVirtualKey);
  if (!alt) return false;
  mode_switch_enter_down_ = true;
  if (handlers_.on_mode_switch) handlers_.on_mode_switch();
  return true;
}

bool EventPump::Translate(const SDL_Event& e) {
  InputEvent out;
  out.when = e.common.timestamp;
  out.received_micros = clock_ ? clock_->NowMicros() : 0;
  // Events without a position of their own, such as keys, carry the last known mouse position.
  out.x = mouse_x_;
  out.y = mouse_y_;
  if (controllers_.Handle(e, control_events_)) {
    TellControls(out);
    return true;
  }
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      auto key = LookupKey(e.key.keysym.scancode);
      if (!key) return true;
      // Comes before the key table is set, so the Enter of an Alt+Enter never shows there as down.
      if (TakeModeSwitchKey(e.key)) return true;
      const bool down = e.type == SDL_KEYDOWN;
      keys_.Set(key->virtual_key, down);
      out.kind = !down ? EventKind::kKeyUp : (e.key.repeat ? EventKind::kKeyRepeat : EventKind::kKeyDown);
      out.modifiers = Modifiers(e.key.keysym.mod);
      out.message = KeyMessage(*key, (out.modifiers & kShiftModifier) != 0);
      Queue(out);
      // Repeats are queued but not told here, since the key's state has not changed.
      if (handlers_.on_key_state && !e.key.repeat) handlers_.on_key_state(out, key->virtual_key, down);
      return true;
    }
    case SDL_MOUSEMOTION:
      // Keeps the position on the picture: with a width of 640, an x of 650 becomes 639 and -5
      // becomes 0.
      mouse_x_ = std::clamp(e.motion.x, 0, kScreenWidth - 1);
      mouse_y_ = std::clamp(e.motion.y, 0, kScreenHeight - 1);
      out.kind = EventKind::kMouseMove;
      out.x = mouse_x_;
      out.y = mouse_y_;
      Queue(out);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      mouse_x_ = std::clamp(e.button.x, 0, kScreenWidth - 1);
      mouse_y_ = std::clamp(e.button.y, 0, kScreenHeight - 1);
      out.kind = e.type == SDL_MOUSEBUTTONDOWN ? EventKind::kMouseDown : EventKind::kMouseUp;
      out.x = mouse_x_;
      out.y = mouse_y_;
      out.button = e.button.button;
      Queue(out);
      return true;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Keys released while another window has the focus may never be reported here, so all go
        // up now. The controls' releases are told before on_focus, whose handler thus finds
        // nothing held.
        keys_.ReleaseAll();
        controllers_.AcceptPresses(false);
        controllers_.ReleaseAll(control_events_);
        TellControls(out);
        if (handlers_.on_focus) handlers_.on_focus(1);
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        controllers_.AcceptPresses(true);
        if (handlers_.on_focus) handlers_.on_focus(2);
      } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        if (handlers_.on_close_request) handlers_.on_close_request();
      } else if (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                 e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        if (handlers_.on_window_change) handlers_.on_window_change();
      }
      return true;
    // Display::Open turns off SDL's quit on closing the last window, so the close button comes
    // through the window event above; this serves quits from elsewhere, such as a termination
    // signal.
    case SDL_QUIT:
      if (handlers_.on_close_request) handlers_.on_close_request();
      return true;
    default:
      break;
  }
  // The type is known only at run time, so it cannot be a case of the switch.
  if (e.type == PadEventType() && handlers_.translate_pad) {
    const auto w = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(e.user.data1));
    const auto l = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(e.user.data2));
    const PadTranslation t = handlers_.translate_pad(w, l);
    // Tested first: a key message given along with ends_pass is ignored.
    if (t.ends_pass) return false;
    if (t.key_message) {
      // Only a key-down is queued; the key table is not touched and no release follows.
      out.kind = EventKind::kKeyDown;
      out.message = *t.key_message;
      Queue(out);
    }
  }
  return true;
}

}  // namespace tam::platform
