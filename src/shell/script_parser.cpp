/*
 * Turns the text of a script into a list of actions, one line at a time. ParseScript takes the
 * first word of a line as the verb, reads the operands that verb wants into the shared a, b, c, d
 * and text fields, and checks them, so that a bad key, control or character stops the parse with
 * its line number instead of showing up during the run. KeyForCharacter serves that check for
 * typed text.
 */
#include "shell/script_parser.h"

#include <cstdint>
#include <sstream>

#include "platform/controller_control.h"
#include "platform/keyboard_map.h"

namespace tam {

// Searches the scancodes upwards from SDL_SCANCODE_A, so the lowest one wins when several keys
// give the same character. Within a key the plain character is tried before the shifted one. The
// outputs stay untouched when the answer is false.
bool KeyForCharacter(char c, SDL_Scancode* code, bool* shift) {
  for (int s = SDL_SCANCODE_A; s < SDL_NUM_SCANCODES; ++s) {
    auto info = platform::LookupKey(static_cast<SDL_Scancode>(s));
    if (!info) continue;
    if (info->character == static_cast<uint8_t>(c)) { *code = static_cast<SDL_Scancode>(s); *shift = false; return true; }
    if (info->shift_character == static_cast<uint8_t>(c)) { *code = static_cast<SDL_Scancode>(s); *shift = true; return true; }
  }
  return false;
}

// Appends to `actions` without clearing it; after a failure the actions of the lines before the
// bad one are still there.
bool ParseScript(const std::string& text, std::vector<ScriptAction>& actions, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    // The cut comes before any word is read, so a '#' inside typed text or a name starts a comment
    // too.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string verb;
    // Blank and comment-only lines add no action but are still counted, which keeps the numbers in
    // messages equal to the script's own.
    if (!(words >> verb)) continue;
    ScriptAction a;
    a.line = number;
    using K = ScriptAction::Kind;
    auto need_ints = [&](int count) {
      if (count >= 1 && !(words >> a.a)) return false;
      if (count >= 2 && !(words >> a.b)) return false;
      return true;
    };
    if (verb == "wait" || verb == "wait-ms") {
      a.kind = verb == "wait" ? K::kWaitFrames : K::kWaitMillis;
      // Zero is accepted here, whereas wait-idle below wants at least one second.
      if (!need_ints(1) || a.a < 0) return fail("'" + verb + "' needs a count");
    } else if (verb == "wait-idle") {
      a.kind = K::kWaitIdle;
      if (!need_ints(1) || a.a < 1) return fail("'wait-idle' needs a count of seconds");
    } else if (verb == "key" || verb == "key-down" || verb == "key-up") {
      a.kind = verb == "key" ? K::kKeyPress : (verb == "key-down" ? K::kKeyDown : K::kKeyUp);
      std::string name;
      if (!(words >> name)) return fail("'" + verb + "' needs a key name");
      a.a = platform::ScancodeFromName(name);
      // A name SDL knows is still refused when the keyboard map has no entry for it.
      if (a.a == SDL_SCANCODE_UNKNOWN || !platform::LookupKey(static_cast<SDL_Scancode>(a.a)))
        return fail("unknown key '" + name + "'");
    } else if (verb == "text") {
      a.kind = K::kText;
      std::getline(words >> std::ws, a.text);
      for (char c : a.text) {
        SDL_Scancode code;
        bool shift;
        // Only the answer matters here; the key is looked up again when the text is typed.
        if (!KeyForCharacter(c, &code, &shift)) return fail(std::string("cannot type '") + c + "'");
      }
    } else if (verb == "mouse-move" || verb == "mouse-down" || verb == "mouse-up" || verb == "click") {
      a.kind = verb == "mouse-move" ? K::kMouseMove
               : verb == "mouse-down" ? K::kMouseDown
               : verb == "mouse-up" ? K::kMouseUp : K::kClick;
      if (!need_ints(2)) return fail("'" + verb + "' needs x and y");
    } else if (verb == "pad") {
      a.kind = K::kPadMessage;
      if (!need_ints(2)) return fail("'pad' needs w and l");
    } else if (verb == "controller-attach") {
      a.kind = K::kControllerAttach;
      std::string kind;
      words >> kind;
      if (kind == "gamepad") {
        a.a = 0;
      } else if (kind == "joystick") {
        a.a = 1;
        if (!(words >> a.b >> a.c >> a.d) || a.b < 0 || a.c < 0 || a.d < 0 || a.b > 64 || a.c > 16 || a.d > 4)
          return fail("'controller-attach joystick' needs its buttons (0..64), axes (0..16) and hats (0..4)");
      } else {
        return fail("'controller-attach' needs 'gamepad' or 'joystick'");
      }
      std::getline(words >> std::ws, a.text);
      // For a name of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
      // whole text is erased and the check below refuses it.
      a.text.erase(a.text.find_last_not_of(" \t\r") + 1);  // the blanks before a comment
      if (a.text.empty()) return fail("'controller-attach' needs the device's name");
    } else if (verb == "controller-down" || verb == "controller-up") {
      a.kind = verb == "controller-down" ? K::kControllerDown : K::kControllerUp;
      if (!need_ints(1) || a.a < 1 || !(words >> a.text)) return fail("'" + verb + "' needs a controller number and a control");
      // Checks the spelling only; whether the controller has such a control is found out when the
      // action runs.
      const auto control = platform::ParseControl(a.text);
      if (!control || control->IsNone()) return fail("unknown control '" + a.text + "'");
    } else if (verb == "controller-detach") {
      a.kind = K::kControllerDetach;
      if (!need_ints(1) || a.a < 1) return fail("'controller-detach' needs a controller number");
    } else if (verb == "shot") {
      a.kind = K::kShot;
      if (!(words >> a.text)) return fail("'shot' needs a file name");
    } else if (verb == "quit") {
      a.kind = K::kQuit;
    } else {
      return fail("unknown action '" + verb + "'");
    }
    actions.push_back(std::move(a));
  }
  return true;
}

}  // namespace tam
