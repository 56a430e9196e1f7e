/*
 * Plays a parsed script into the running program, mostly as SDL events pushed on the queue.
 * BeforeEvents starts an iteration and steps through the actions until one has to wait; AfterFrame
 * then writes the screenshots that were asked for. Between frames, NextInputDue tells when timed
 * input is next due and FeedDueInput delivers it. They all advance through the same position in
 * the action list, so an action begun in one call can be finished by another.
 */
#include "shell/script_runner.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/event_pump.h"
#include "platform/keyboard_map.h"
#include "platform/png_file.h"
#include "shell/app.h"
#include "shell/tam_stage.h"

namespace tam {
namespace {

// Shift is given only as a modifier on the event; no event for the Shift key itself is pushed.
// SDL_PushEvent copies the event, so a local one will do.
void PushKey(SDL_Scancode code, bool down, bool shift = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  e.key.keysym.mod = shift ? KMOD_LSHIFT : KMOD_NONE;
  e.key.timestamp = SDL_GetTicks();
  SDL_PushEvent(&e);
}

void PushMouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  // Motion and button data share one union in SDL_Event, so only the member that fits the type is
  // filled in.
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
  }
  e.common.timestamp = SDL_GetTicks();
  SDL_PushEvent(&e);
}

}  // namespace

void ScriptRunner::BeforeEvents(App& app) {
  // Releases come before any new action, so a key pressed in the last iteration goes up before the
  // script can press it again.
  for (int code : pending_releases_) PushKey(static_cast<SDL_Scancode>(code), false);
  pending_releases_.clear();
  while (next_ < actions_.size() && Step(app)) {
  }
}

// Answers true when the action is done and the next may follow at once, false when the caller must
// stop for now. A wait that answers false leaves next_ alone and is entered again; a key press or
// a shot moves next_ on first, as it must not be repeated.
bool ScriptRunner::Step(App& app) {
  const ScriptAction& a = actions_[next_];
  using K = ScriptAction::Kind;
  switch (a.kind) {
    case K::kWaitFrames:
      // -1 means no wait has begun. With "wait 2" the count goes 2 to 1 and 1 to 0 in two calls
      // that answer false; the third finds 0, resets it to -1 and goes on. "wait 0" passes
      // straight through.
      if (wait_frames_left_ < 0) wait_frames_left_ = a.a;
      if (wait_frames_left_ > 0) {
        --wait_frames_left_;
        return false;
      }
      wait_frames_left_ = -1;
      break;
    case K::kWaitMillis:
      if (!waiting_millis_) {
        waiting_millis_ = true;
        // The deadline is fixed once, when the wait is first reached: "wait-ms 5" ends 5000
        // microseconds after that, however often it is checked.
        wait_until_micros_ = app.clock.NowMicros() + static_cast<uint64_t>(a.a) * 1000;
      }
      if (app.clock.NowMicros() < wait_until_micros_) return false;
      waiting_millis_ = false;
      break;
    case K::kWaitIdle: {
      // Uses the steady clock rather than app.clock, because the limit is in real seconds.
      const auto now = std::chrono::steady_clock::now();
      if (!waiting_idle_) {
        waiting_idle_ = true;
        idle_deadline_ = now + std::chrono::seconds(a.a);
      }
      const bool busy = app.current_stage && app.current_stage->WorkInFlight();
      if (busy && now < idle_deadline_) {
        // The work runs in real time while test-clock frames take next to none: give it some.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return false;
      }
      // Running out of time is reported, but the script carries on.
      if (busy) std::fprintf(stderr, "tambala: script line %d: the work in flight did not end within %d s\n", a.line, a.a);
      waiting_idle_ = false;
      break;
    }
    case K::kKeyDown: PushKey(static_cast<SDL_Scancode>(a.a), true); break;
    case K::kKeyUp: PushKey(static_cast<SDL_Scancode>(a.a), false); break;
    case K::kKeyPress:
      PushKey(static_cast<SDL_Scancode>(a.a), true);
      pending_releases_.push_back(a.a);
      ++next_;
      return false;  // the release comes with the next iteration
    case K::kText:
      for (char c : a.text) {
        SDL_Scancode code;
        bool shift;
        if (KeyForCharacter(c, &code, &shift)) {
          // Down and up go out together, unlike the key action, so a whole text is queued in one
          // step.
          PushKey(code, true, shift);
          PushKey(code, false, shift);
        }
      }
      break;
    case K::kMouseMove: PushMouse(SDL_MOUSEMOTION, a.a, a.b); break;
    case K::kMouseDown: PushMouse(SDL_MOUSEBUTTONDOWN, a.a, a.b); break;
    case K::kMouseUp: PushMouse(SDL_MOUSEBUTTONUP, a.a, a.b); break;
    case K::kClick:
      PushMouse(SDL_MOUSEMOTION, a.a, a.b);
      PushMouse(SDL_MOUSEBUTTONDOWN, a.a, a.b);
      PushMouse(SDL_MOUSEBUTTONUP, a.a, a.b);
      break;
    case K::kPadMessage: platform::EventPump::PostPadMessage(static_cast<uint32_t>(a.a), static_cast<uint32_t>(a.b)); break;
    case K::kControllerAttach: {
      std::string error;
      // A failed attach still takes a place in the list, as null, so that later controllers keep
      // the numbers the script gives them.
      controllers_.push_back(a.a == 0 ? platform::VirtualController::AttachGamepad(a.text, &error)
                                      : platform::VirtualController::AttachJoystick(a.text, a.b, a.c, a.d, &error));
      if (!controllers_.back()) std::fprintf(stderr, "tambala: script line %d: no controller attached: %s\n", a.line, error.c_str());
      break;
    }
    case K::kControllerDown:
    case K::kControllerUp: {
      platform::VirtualController* controller = Controller(a.a);
      const auto control = platform::ParseControl(a.text);
      if (!controller || !control || !controller->Set(*control, a.kind == K::kControllerDown))
        std::fprintf(stderr, "tambala: script line %d: controller %d has no control %s\n", a.line, a.a, a.text.c_str());
      break;
    }
    case K::kControllerDetach:
      // Empties the slot instead of erasing it: after controller 1 is detached, controller 2 is
      // still number 2.
      if (Controller(a.a)) controllers_[static_cast<size_t>(a.a - 1)].reset();
      break;
    case K::kShot:
      pending_shots_.push_back(a.text);
      ++next_;
      return false;  // taken after this iteration's frame
    case K::kQuit:
      app.quit = true;
      break;
  }
  ++next_;
  return true;
}

platform::VirtualController* ScriptRunner::Controller(int number) {
  if (number < 1 || static_cast<size_t>(number) > controllers_.size()) return nullptr;
  return controllers_[static_cast<size_t>(number - 1)].get();
}

// Names the actions that may run without waiting for a new frame. While a release is pending
// nothing is due, since BeforeEvents has to send that release first.
bool ScriptRunner::DueBetweenFrames() const {
  if (next_ >= actions_.size() || !pending_releases_.empty()) return false;
  using K = ScriptAction::Kind;
  const K kind = actions_[next_].kind;
  return kind == K::kWaitMillis || kind == K::kKeyDown || kind == K::kKeyUp || kind == K::kControllerDown ||
         kind == K::kControllerUp || kind == K::kControllerDetach;
}

uint64_t ScriptRunner::NextInputDue(App& app) const {
  // The largest value stands for "nothing due". Past this line next_ is a valid index, as
  // DueBetweenFrames has checked it.
  if (!DueBetweenFrames()) return std::numeric_limits<uint64_t>::max();
  if (actions_[next_].kind == ScriptAction::Kind::kWaitMillis && waiting_millis_) return wait_until_micros_;
  // A wait-ms not yet begun counts as due now, because a Step is needed to set its deadline.
  return app.clock.NowMicros();
}

void ScriptRunner::FeedDueInput(App& app) {
  // Stops at a wait still running or at the first action that belongs to a frame, which is left
  // for BeforeEvents.
  while (DueBetweenFrames() && Step(app)) {
  }
}

// A shot that cannot be written is counted in failed_shots_ and the remaining ones are still
// tried; none is kept for a later frame.
void ScriptRunner::AfterFrame(App& app) {
  for (const std::string& path : pending_shots_) {
    if (!platform::WritePngFile(path, app.display->Snapshot())) {
      std::fprintf(stderr, "tambala: cannot write the frame to %s\n", path.c_str());
      ++failed_shots_;
    }
  }
  pending_shots_.clear();
}

}  // namespace tam
