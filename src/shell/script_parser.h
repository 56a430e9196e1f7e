#pragma once
#include <SDL2/SDL_scancode.h>

#include <string>
#include <vector>

namespace tam {

// One timed action of a scripted run.
struct ScriptAction {
  enum class Kind { kWaitFrames, kWaitMillis, kKeyDown, kKeyUp, kKeyPress, kText, kMouseMove, kMouseDown,
                    kMouseUp, kClick, kShot, kQuit, kPadMessage, kControllerAttach, kControllerDown,
                    kControllerUp, kControllerDetach, kWaitIdle };
  Kind kind = Kind::kWaitFrames;
  int a = 0;  // frames, milliseconds, seconds, x, scancode, w, a controller's kind (0 gamepad, 1 joystick) or number
  int b = 0;  // y, l, or a joystick's buttons
  int c = 0;  // a joystick's axes
  int d = 0;  // a joystick's hats
  std::string text;  // shot path, text to type, a controller's name or control
  int line = 0;
};

// Parses a script: one action a line, '#' starts a comment.
//   wait N | wait-ms N | key NAME | key-down NAME | key-up NAME | text WORDS
//   mouse-move X Y | mouse-down X Y | mouse-up X Y | click X Y | shot FILE.png | quit | pad W L
//   controller-attach gamepad NAME | controller-attach joystick BUTTONS AXES HATS NAME
//   controller-down N CONTROL | controller-up N CONTROL | controller-detach N | wait-idle SECONDS
// Key names are SDL's ("Escape", "F8", "Up", "A") or aliases ("Enter", "Semicolon"). Controllers
// are SDL's virtual devices, numbered from 1 in the order the script attaches them; a control is
// written as the settings write it ("a", "dpleft", "+lefttrigger" on a gamepad; "b1", "+a1",
// "h1up" on a joystick). wait-idle waits, frame by frame, while the screen has work in flight off
// the frame loop (a ranking send), at most SECONDS of real time: the test clock does not wait for
// such work, so a fixed count of frames may end before it does.
// Answers false and sets *error ("line N: ...") on the first bad line.
bool ParseScript(const std::string& text, std::vector<ScriptAction>& actions, std::string* error);

// The key that types `c` on a US keyboard, and whether Shift is needed; false when none does.
bool KeyForCharacter(char c, SDL_Scancode* code, bool* shift);

}  // namespace tam
