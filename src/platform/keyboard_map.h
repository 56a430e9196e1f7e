#pragma once
#include <SDL2/SDL_scancode.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace tam::platform {

// What the program knows of one physical key: its PC/AT set-1 scan code (extended keys without
// their E0 prefix), its Windows virtual-key code, and the characters it types.
struct KeyInfo {
  uint8_t scan_code = 0;
  uint8_t virtual_key = 0;
  uint8_t character = 0;        // without Shift (0 for none)
  uint8_t shift_character = 0;  // with Shift
};

// Looks a key up by SDL scancode; nullopt for keys the program does not know.
std::optional<KeyInfo> LookupKey(SDL_Scancode scancode);

// The key message of the stages: scan code x 256 + character (Shift picks the character).
uint32_t KeyMessage(const KeyInfo& key, bool shift);

// Finds the SDL scancode of a key by a name such as "Escape", "F8", "Up", "A", "Semicolon",
// as the scripted-input mode spells them (case-insensitive); SDL_SCANCODE_UNKNOWN if unknown.
SDL_Scancode ScancodeFromName(std::string_view name);

}  // namespace tam::platform
