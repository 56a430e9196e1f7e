#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tam {

class App;

// One timed action of a scripted run.
struct ScriptAction {
  enum class Kind { kWaitFrames, kWaitMillis, kKeyDown, kKeyUp, kKeyPress, kText, kMouseMove, kMouseDown,
                    kMouseUp, kClick, kShot, kQuit, kPadMessage };
  Kind kind = Kind::kWaitFrames;
  int a = 0;  // frames, milliseconds, x, scancode or w
  int b = 0;  // y or l
  std::string text;  // shot path or text to type
  int line = 0;
};

// Parses a script: one action a line, '#' starts a comment.
//   wait N | wait-ms N | key NAME | key-down NAME | key-up NAME | text WORDS
//   mouse-move X Y | mouse-down X Y | mouse-up X Y | click X Y | shot FILE.png | quit | pad W L
// Key names are SDL's ("Escape", "F8", "Up", "A") or aliases ("Enter", "Semicolon").
// Answers false and sets *error ("line N: ...") on the first bad line.
bool ParseScript(const std::string& text, std::vector<ScriptAction>& actions, std::string* error);

// Drives the real program from a script, one step per main-loop iteration: input goes into
// the window's event queue before the iteration's events are read, shots are taken after its
// frame.
class ScriptRunner {
 public:
  explicit ScriptRunner(std::vector<ScriptAction> actions) : actions_(std::move(actions)) {}
  // Before the events of an iteration: queues the input that is due.
  void BeforeEvents(App& app);
  // After the frame of an iteration: writes the shots that are due.
  void AfterFrame(App& app);
  bool Finished() const { return next_ >= actions_.size() && pending_releases_.empty(); }
  // Shots that could not be written (the run should fail).
  int FailedShots() const { return failed_shots_; }

 private:
  bool Step(App& app);  // one action; false while it waits

  std::vector<ScriptAction> actions_;
  size_t next_ = 0;
  int wait_frames_left_ = -1;
  uint64_t wait_until_micros_ = 0;
  bool waiting_millis_ = false;
  std::vector<int> pending_releases_;  // scancodes to release at the next iteration
  std::vector<std::string> pending_shots_;
  int failed_shots_ = 0;
};

}  // namespace tam
