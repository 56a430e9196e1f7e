// Feeds arbitrary text to the reader of scripted-input files. Besides the sanitizers' checks it
// aborts when a script it accepts holds an action the runner cannot carry out (an unknown key, a
// character no key types, a negative wait) or when a refusal does not name its line.
#include <cstdint>

#include "fuzz_support.h"
#include "platform/keyboard_map.h"
#include "shell/script_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tam::fuzz::Require;
  using Kind = tam::ScriptAction::Kind;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<tam::ScriptAction> actions;
  std::string error;
  if (!tam::ParseScript(text, actions, &error)) {
    Require(error.rfind("line ", 0) == 0);
    return 0;
  }
  Require(error.empty());
  int last_line = 0;
  for (const tam::ScriptAction& a : actions) {
    Require(a.line > last_line);
    last_line = a.line;
    switch (a.kind) {
      case Kind::kWaitFrames:
      case Kind::kWaitMillis:
        Require(a.a >= 0);
        break;
      case Kind::kKeyDown:
      case Kind::kKeyUp:
      case Kind::kKeyPress:
        Require(tam::platform::LookupKey(static_cast<SDL_Scancode>(a.a)).has_value());
        break;
      case Kind::kText:
        for (char c : a.text) {
          SDL_Scancode code;
          bool shift;
          Require(tam::KeyForCharacter(c, &code, &shift));
        }
        break;
      case Kind::kShot:
        Require(!a.text.empty());
        break;
      default:
        break;
    }
  }
  return 0;
}
