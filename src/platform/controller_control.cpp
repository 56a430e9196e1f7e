/*
 * Converts a joystick or gamepad control between its value, its settings text and a short label.
 * Joystick controls are written as a letter and a number that counts from one, while the index in
 * Control counts from zero; gamepad controls use SDL's own names. ParseControl reads back what
 * ControlText writes, so a change to one form needs the same change in the other. Labels go one
 * way only and have no parser here.
 */
#include "platform/controller_control.h"

#include <SDL2/SDL_gamecontroller.h>

#include <charconv>

namespace tam::platform {
namespace {

// The short names of the gamepad's buttons, by SDL_GameControllerButton.
constexpr const char* kPadButtonLabels[] = {"A",  "B",  "X",  "Y",    "BACK", "GUIDE", "START", "LS",
                                            "RS", "LB", "RB", "UP",   "DOWN", "LEFT",  "RIGHT", "MISC",
                                            "P1", "P2", "P3", "P4",   "TOUCH"};
// The labels are looked up by enum value, so their order must follow SDL's; the assert checks only
// the count, and stops the build when SDL adds a button.
static_assert(std::size(kPadButtonLabels) == SDL_CONTROLLER_BUTTON_MAX);
// ... and of its axes, by SDL_GameControllerAxis.
constexpr const char* kPadAxisLabels[] = {"LX", "LY", "RX", "RY", "LT", "RT"};
static_assert(std::size(kPadAxisLabels) == SDL_CONTROLLER_AXIS_MAX);

struct HatWord {
  ControlKind kind;
  const char* text;   // in the control's text
  const char* label;  // in its label
};
constexpr HatWord kHatWords[] = {{ControlKind::kHatUp, "up", "UP"},
                                 {ControlKind::kHatRight, "right", "RIGHT"},
                                 {ControlKind::kHatDown, "down", "DOWN"},
                                 {ControlKind::kHatLeft, "left", "LEFT"}};

const HatWord* HatWordOf(ControlKind kind) {
  for (const HatWord& word : kHatWords)
    if (word.kind == kind) return &word;
  // ControlText and ControlLabel use the result unchecked for every kind they have no case for, so
  // a new kind needs a case there or a row above.
  return nullptr;
}

// A number from 1 to 256 at the start of `text`, written without a sign or leading zero; the
// rest of the text is left in `rest`.
std::optional<uint8_t> ParseNumber(std::string_view text, std::string_view& rest) {
  if (text.empty() || text[0] < '1' || text[0] > '9') return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // 256 is the limit because the stored index is one less and must fit in 8 bits: "256" becomes
  // 255.
  if (error != std::errc() || value < 1 || value > 256) return std::nullopt;
  rest = text.substr(static_cast<size_t>(end - text.data()));
  return static_cast<uint8_t>(value - 1);
}

// Reads "b3" as button index 2, "-a1" as axis index 0 and "h2left" as hat index 1. Nothing may
// follow: "b3x" leaves "x" in `rest` and is refused.
std::optional<Control> ParseJoystickControl(std::string_view text) {
  std::string_view rest;
  if (text.size() >= 2 && text[0] == 'b') {
    const auto number = ParseNumber(text.substr(1), rest);
    if (number && rest.empty()) return Control{ControlKind::kButton, *number};
  } else if (text.size() >= 3 && (text[0] == '+' || text[0] == '-') && text[1] == 'a') {
    const auto number = ParseNumber(text.substr(2), rest);
    if (number && rest.empty()) return Control{text[0] == '+' ? ControlKind::kAxisPlus : ControlKind::kAxisMinus, *number};
  } else if (text.size() >= 2 && text[0] == 'h') {
    const auto number = ParseNumber(text.substr(1), rest);
    if (number)
      for (const HatWord& word : kHatWords)
        if (rest == word.text) return Control{word.kind, *number};
  }
  return std::nullopt;
}

std::optional<Control> ParsePadControl(std::string_view text) {
  const std::string name(text);
  if (!name.empty() && (name[0] == '+' || name[0] == '-')) {
    // The sign is stepped over: "+leftx" asks SDL for "leftx".
    const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name.c_str() + 1);
    // SDL reads "+leftx" itself as well: only a plain axis name counts after the sign.
    if (axis == SDL_CONTROLLER_AXIS_INVALID || name.find_first_of("+-", 1) != std::string::npos) return std::nullopt;
    return Control{name[0] == '+' ? ControlKind::kPadAxisPlus : ControlKind::kPadAxisMinus, static_cast<uint8_t>(axis)};
  }
  const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
  if (button == SDL_CONTROLLER_BUTTON_INVALID) return std::nullopt;
  // SDL's reading forgives letter case; the settings keep the names as SDL writes them.
  const char* canonical = SDL_GameControllerGetStringForButton(button);
  if (!canonical || name != canonical) return std::nullopt;
  return Control{ControlKind::kPadButton, static_cast<uint8_t>(button)};
}

}  // namespace

// kNone falls to the default and counts as joystick, so a caller to whom that matters must test
// for it first.
ControllerKind KindOfControl(ControlKind kind) {
  switch (kind) {
    case ControlKind::kPadButton:
    case ControlKind::kPadAxisPlus:
    case ControlKind::kPadAxisMinus: return ControllerKind::kGamepad;
    default: return ControllerKind::kJoystick;
  }
}

// Button index 2 becomes "b3". A gamepad index that SDL has no name for gives "-", which
// ParseControl reads back as a default Control, not as an error.
std::string ControlText(Control control) {
  const std::string number = std::to_string(int{control.index} + 1);
  switch (control.kind) {
    case ControlKind::kPadButton:
      if (const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(control.index)))
        return name;
      return "-";
    case ControlKind::kPadAxisPlus:
    case ControlKind::kPadAxisMinus:
      if (const char* name = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(control.index)))
        return (control.kind == ControlKind::kPadAxisPlus ? "+" : "-") + std::string(name);
      return "-";
    case ControlKind::kButton: return "b" + number;
    case ControlKind::kAxisPlus: return "+a" + number;
    case ControlKind::kAxisMinus: return "-a" + number;
    case ControlKind::kNone: return "-";
    default: return "h" + number + HatWordOf(control.kind)->text;
  }
}

// Joystick forms come first but do not hide SDL's names: "back" starts with b, yet no number
// follows, so it goes on to the gamepad. Unknown text gives nullopt, unlike "-".
std::optional<Control> ParseControl(std::string_view text) {
  if (text == "-") return Control{};
  if (auto joystick = ParseJoystickControl(text)) return joystick;
  return ParsePadControl(text);
}

// Unlike in ControlText, the sign follows the name ("A3+" for "+a3"), kNone gives an empty string,
// and a gamepad index beyond the tables gives "?".
std::string ControlLabel(Control control) {
  const std::string number = std::to_string(int{control.index} + 1);
  switch (control.kind) {
    case ControlKind::kNone: return {};
    case ControlKind::kPadButton:
      return control.index < std::size(kPadButtonLabels) ? kPadButtonLabels[control.index] : "?";
    case ControlKind::kPadAxisPlus:
    case ControlKind::kPadAxisMinus: {
      if (control.index >= std::size(kPadAxisLabels)) return "?";
      const std::string axis = kPadAxisLabels[control.index];
      // A trigger moves one way only.
      const bool trigger = control.index == SDL_CONTROLLER_AXIS_TRIGGERLEFT || control.index == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
      // The plus side of the left trigger shows as "LT", while a stick's axis keeps its sign, as
      // in "LX+"; a trigger's minus side still shows "LT-".
      if (trigger && control.kind == ControlKind::kPadAxisPlus) return axis;
      return axis + (control.kind == ControlKind::kPadAxisPlus ? "+" : "-");
    }
    case ControlKind::kButton: return "B" + number;
    case ControlKind::kAxisPlus: return "A" + number + "+";
    case ControlKind::kAxisMinus: return "A" + number + "-";
    default: return "H" + number + HatWordOf(control.kind)->label;
  }
}

}  // namespace tam::platform
