#pragma once
#include <SDL2/SDL_events.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "platform/game_controllers.h"
#include "platform/input_event.h"

namespace tam::platform {

// What a posted controller message turns into (the game decides; see shell).
struct PadTranslation {
  bool ends_pass = false;                 // no event, and the rest waits for the next pass
  std::optional<uint32_t> key_message;    // a key-down with this message
};

// The event pump: reads every pending window message into a queue of at most 100 events;
// focus changes and close requests are reported at once through the handlers, as a window
// procedure would. Controller messages posted from another thread travel as SDL user events,
// in order with the keyboard and mouse. The game controllers' and joysticks' events are read
// with the keys and told at once through on_control; while the window is in the background their
// presses are ignored, and losing the focus lets every control held go up.
class EventPump {
 public:
  struct Handlers {
    std::function<void(int code)> on_focus;            // 1 lost, 2 regained
    std::function<void()> on_close_request;            // the window's close button
    std::function<PadTranslation(uint32_t w, uint32_t l)> translate_pad;
    // A key went down or up, told at the moment its event is read (the key-state table has the
    // new state already); the event is queued as well.
    std::function<void(const InputEvent& event, int virtual_key, bool down)> on_key_state;
    // A game controller's control went down or up, told at the moment its event is read (`event`
    // carries the times; the device is still in Controllers() when it went with the control held).
    std::function<void(const InputEvent& event, const ControlEvent& control)> on_control;
    // Alt+Enter: the player asks to switch between full screen and a window. The key is no key
    // of the stages (no Enter is queued, its release neither).
    std::function<void()> on_mode_switch;
    // The window was moved, resized or shown (the window manager may have switched its mode).
    std::function<void()> on_window_change;
  };

  static constexpr size_t kMaxQueued = 100;

  // Stamps each event with `clock`'s time at the read (none: 0).
  explicit EventPump(KeyStateTable& keys, const Clock* clock = nullptr);
  void SetHandlers(Handlers handlers) { handlers_ = std::move(handlers); }

  // One pass: reads pending SDL events until none is left or a pad message ends the pass.
  void PumpPass();
  // Reads only the pending keyboard and game-controller events (every other event stays for the
  // next pass): a key or a control is seen, and told to on_key_state or on_control, as soon as it
  // arrives, also between frames.
  void PumpKeys();
  // The oldest queued event, if any.
  std::optional<InputEvent> Pop();
  bool Empty() const { return queue_.empty(); }
  // Waits up to `millis` for any SDL event (used while the program is in the background).
  void WaitForEvent(int millis);

  // Posts a controller message (window message 1035) from any thread.
  static void PostPadMessage(uint32_t w, uint32_t l);
  // Queues an event as if it came from the window (tests, scripted input).
  void Inject(const InputEvent& event);
  // The connected game controllers and joysticks.
  const GameControllers& Controllers() const { return controllers_; }

 private:
  void Queue(const InputEvent& event);
  bool Translate(const SDL_Event& e);  // false: end this pass
  // Tells on_control of the control events read (the event's times in `event`).
  void TellControls(const InputEvent& event);
  // True when the key event is Alt+Enter's (the press, its repeats or the release of that Enter):
  // it asks for the mode switch at its press and goes no further.
  bool TakeModeSwitchKey(const SDL_KeyboardEvent& key);

  KeyStateTable& keys_;
  const Clock* clock_;
  Handlers handlers_;
  std::deque<InputEvent> queue_;
  GameControllers controllers_;
  std::vector<ControlEvent> control_events_;
  int mouse_x_ = 0;
  int mouse_y_ = 0;
  bool mode_switch_enter_down_ = false;  // the Enter of an Alt+Enter is held
};

}  // namespace tam::platform
