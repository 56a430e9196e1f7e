#pragma once
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/virtual_controller.h"
#include "shell/script_parser.h"

namespace tam {

class App;

// Drives the real program from a script, one step per main-loop iteration: input goes into
// the window's event queue before the iteration's events are read, shots are taken after its
// frame.
class ScriptRunner {
 public:
  explicit ScriptRunner(std::vector<ScriptAction> actions) : actions_(std::move(actions)) {}
  // Before the events of an iteration: queues the input that is due.
  void BeforeEvents(App& app);
  // The Clock time at which the next input falls due between frames (a key-down or key-up, or
  // the end of a wait-ms before one); UINT64_MAX when the next action waits for an iteration.
  uint64_t NextInputDue(App& app) const;
  // While a frame waits: carries out the wait-ms, key-down and key-up actions (and the
  // controllers' ones) that are due, so a key goes into the window's queue at its own time,
  // between frames.
  void FeedDueInput(App& app);
  // After the frame of an iteration: writes the shots that are due.
  void AfterFrame(App& app);
  bool Finished() const { return next_ >= actions_.size() && pending_releases_.empty(); }
  // Shots that could not be written (the run should fail).
  int FailedShots() const { return failed_shots_; }
  // Unplugs the controllers the script attached (before SDL ends).
  void DetachControllers() { controllers_.clear(); }

 private:
  bool Step(App& app);  // one action; false while it waits
  bool DueBetweenFrames() const;  // the next action may run while a frame waits
  // The script's controller `number` (from 1), or nullptr.
  platform::VirtualController* Controller(int number);

  std::vector<ScriptAction> actions_;
  size_t next_ = 0;
  int wait_frames_left_ = -1;
  uint64_t wait_until_micros_ = 0;
  bool waiting_millis_ = false;
  std::chrono::steady_clock::time_point idle_deadline_;  // the real-time end of a wait-idle
  bool waiting_idle_ = false;
  std::vector<int> pending_releases_;  // scancodes to release at the next iteration
  std::vector<std::string> pending_shots_;
  int failed_shots_ = 0;
  // The controllers attached, by number - 1 (nullptr once detached).
  std::vector<std::unique_ptr<platform::VirtualController>> controllers_;
};

}  // namespace tam
