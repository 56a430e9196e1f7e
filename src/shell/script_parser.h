#pragma once
#include <SDL2/SDL_scancode.h>

#include <string>
#include <vector>

namespace tam {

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

// The key that types `c` on a US keyboard, and whether Shift is needed; false when none does.
bool KeyForCharacter(char c, SDL_Scancode* code, bool* shift);

}  // namespace tam
