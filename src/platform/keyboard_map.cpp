/*
 * Translates SDL key positions into PC scan codes, Windows virtual keys and typed characters
 * through one fixed table for a US layout. A key event's SDL scancode goes through a linear search
 * of that table, and the KeyInfo found can then be packed with the Shift state into a single
 * message number. Key names take a separate path: they become SDL scancodes first, which can then
 * be looked up like those of real keys. The tables are constant, so no call here affects a later
 * one.
 */
#include "platform/keyboard_map.h"

#include <SDL2/SDL_keyboard.h>

#include <array>
#include <cctype>
#include <string>

namespace tam::platform {
namespace {

// One table row. Different SDL keys may carry the same KeyInfo: Return and keypad Enter are both
// {0x1C, 0x0D, 0x0D, 0x0D}, so nothing after the lookup can tell them apart.
struct Entry {
  // Has to be unique among the rows, because the search stops at the first match and a second row
  // would never be reached.
  SDL_Scancode scancode;
  // The inner braces fill this by position: scan code, virtual key, plain character, shifted
  // character. All four are bytes, so reordering KeyInfo's fields would still compile but scramble
  // the rows.
  KeyInfo info;
};

// Set-1 scan codes and Windows virtual-key codes of a US keyboard.
constexpr Entry kKeys[] = {
    {SDL_SCANCODE_ESCAPE, {0x01, 0x1B, 0x1B, 0x1B}},
    {SDL_SCANCODE_1, {0x02, '1', '1', '!'}},  {SDL_SCANCODE_2, {0x03, '2', '2', '@'}},
    {SDL_SCANCODE_3, {0x04, '3', '3', '#'}},  {SDL_SCANCODE_4, {0x05, '4', '4', '$'}},
    {SDL_SCANCODE_5, {0x06, '5', '5', '%'}},  {SDL_SCANCODE_6, {0x07, '6', '6', '^'}},
    {SDL_SCANCODE_7, {0x08, '7', '7', '&'}},  {SDL_SCANCODE_8, {0x09, '8', '8', '*'}},
    {SDL_SCANCODE_9, {0x0A, '9', '9', '('}},  {SDL_SCANCODE_0, {0x0B, '0', '0', ')'}},
    {SDL_SCANCODE_MINUS, {0x0C, 0xBD, '-', '_'}},
    {SDL_SCANCODE_EQUALS, {0x0D, 0xBB, '=', '+'}},
    {SDL_SCANCODE_BACKSPACE, {0x0E, 0x08, 0x08, 0x08}},
    {SDL_SCANCODE_TAB, {0x0F, 0x09, 0x09, 0x09}},
    {SDL_SCANCODE_Q, {0x10, 'Q', 'q', 'Q'}},  {SDL_SCANCODE_W, {0x11, 'W', 'w', 'W'}},
    {SDL_SCANCODE_E, {0x12, 'E', 'e', 'E'}},  {SDL_SCANCODE_R, {0x13, 'R', 'r', 'R'}},
    {SDL_SCANCODE_T, {0x14, 'T', 't', 'T'}},  {SDL_SCANCODE_Y, {0x15, 'Y', 'y', 'Y'}},
    {SDL_SCANCODE_U, {0x16, 'U', 'u', 'U'}},  {SDL_SCANCODE_I, {0x17, 'I', 'i', 'I'}},
    {SDL_SCANCODE_O, {0x18, 'O', 'o', 'O'}},  {SDL_SCANCODE_P, {0x19, 'P', 'p', 'P'}},
    {SDL_SCANCODE_LEFTBRACKET, {0x1A, 0xDB, '[', '{'}},
    {SDL_SCANCODE_RIGHTBRACKET, {0x1B, 0xDD, ']', '}'}},
    {SDL_SCANCODE_RETURN, {0x1C, 0x0D, 0x0D, 0x0D}},
    {SDL_SCANCODE_KP_ENTER, {0x1C, 0x0D, 0x0D, 0x0D}},
    {SDL_SCANCODE_LCTRL, {0x1D, 0x11, 0, 0}},  {SDL_SCANCODE_RCTRL, {0x1D, 0x11, 0, 0}},
    {SDL_SCANCODE_A, {0x1E, 'A', 'a', 'A'}},  {SDL_SCANCODE_S, {0x1F, 'S', 's', 'S'}},
    {SDL_SCANCODE_D, {0x20, 'D', 'd', 'D'}},  {SDL_SCANCODE_F, {0x21, 'F', 'f', 'F'}},
    {SDL_SCANCODE_G, {0x22, 'G', 'g', 'G'}},  {SDL_SCANCODE_H, {0x23, 'H', 'h', 'H'}},
    {SDL_SCANCODE_J, {0x24, 'J', 'j', 'J'}},  {SDL_SCANCODE_K, {0x25, 'K', 'k', 'K'}},
    {SDL_SCANCODE_L, {0x26, 'L', 'l', 'L'}},
    {SDL_SCANCODE_SEMICOLON, {0x27, 0xBA, ';', ':'}},
    {SDL_SCANCODE_APOSTROPHE, {0x28, 0xDE, '\'', '"'}},
    {SDL_SCANCODE_GRAVE, {0x29, 0xC0, '`', '~'}},
    {SDL_SCANCODE_LSHIFT, {0x2A, 0x10, 0, 0}},
    {SDL_SCANCODE_BACKSLASH, {0x2B, 0xDC, '\\', '|'}},
    {SDL_SCANCODE_Z, {0x2C, 'Z', 'z', 'Z'}},  {SDL_SCANCODE_X, {0x2D, 'X', 'x', 'X'}},
    {SDL_SCANCODE_C, {0x2E, 'C', 'c', 'C'}},  {SDL_SCANCODE_V, {0x2F, 'V', 'v', 'V'}},
    {SDL_SCANCODE_B, {0x30, 'B', 'b', 'B'}},  {SDL_SCANCODE_N, {0x31, 'N', 'n', 'N'}},
    {SDL_SCANCODE_M, {0x32, 'M', 'm', 'M'}},
    {SDL_SCANCODE_COMMA, {0x33, 0xBC, ',', '<'}},
    {SDL_SCANCODE_PERIOD, {0x34, 0xBE, '.', '>'}},
    {SDL_SCANCODE_SLASH, {0x35, 0xBF, '/', '?'}},
    {SDL_SCANCODE_KP_DIVIDE, {0x35, 0x6F, '/', '/'}},
    {SDL_SCANCODE_RSHIFT, {0x36, 0x10, 0, 0}},
    {SDL_SCANCODE_KP_MULTIPLY, {0x37, 0x6A, '*', '*'}},
    {SDL_SCANCODE_LALT, {0x38, 0x12, 0, 0}},  {SDL_SCANCODE_RALT, {0x38, 0x12, 0, 0}},
    {SDL_SCANCODE_SPACE, {0x39, 0x20, ' ', ' '}},
    {SDL_SCANCODE_CAPSLOCK, {0x3A, 0x14, 0, 0}},
    {SDL_SCANCODE_F1, {0x3B, 0x70, 0, 0}},    {SDL_SCANCODE_F2, {0x3C, 0x71, 0, 0}},
    {SDL_SCANCODE_F3, {0x3D, 0x72, 0, 0}},    {SDL_SCANCODE_F4, {0x3E, 0x73, 0, 0}},
    {SDL_SCANCODE_F5, {0x3F, 0x74, 0, 0}},    {SDL_SCANCODE_F6, {0x40, 0x75, 0, 0}},
    {SDL_SCANCODE_F7, {0x41, 0x76, 0, 0}},    {SDL_SCANCODE_F8, {0x42, 0x77, 0, 0}},
    {SDL_SCANCODE_F9, {0x43, 0x78, 0, 0}},    {SDL_SCANCODE_F10, {0x44, 0x79, 0, 0}},
    {SDL_SCANCODE_NUMLOCKCLEAR, {0x45, 0x90, 0, 0}},
    {SDL_SCANCODE_SCROLLLOCK, {0x46, 0x91, 0, 0}},
    {SDL_SCANCODE_HOME, {0x47, 0x24, 0, 0}},  {SDL_SCANCODE_KP_7, {0x47, 0x24, 0, 0}},
    {SDL_SCANCODE_UP, {0x48, 0x26, 0, 0}},    {SDL_SCANCODE_KP_8, {0x48, 0x26, 0, 0}},
    {SDL_SCANCODE_PAGEUP, {0x49, 0x21, 0, 0}}, {SDL_SCANCODE_KP_9, {0x49, 0x21, 0, 0}},
    {SDL_SCANCODE_KP_MINUS, {0x4A, 0x6D, '-', '-'}},
    {SDL_SCANCODE_LEFT, {0x4B, 0x25, 0, 0}},  {SDL_SCANCODE_KP_4, {0x4B, 0x25, 0, 0}},
    {SDL_SCANCODE_KP_5, {0x4C, 0x0C, 0, 0}},
    {SDL_SCANCODE_RIGHT, {0x4D, 0x27, 0, 0}}, {SDL_SCANCODE_KP_6, {0x4D, 0x27, 0, 0}},
    {SDL_SCANCODE_KP_PLUS, {0x4E, 0x6B, '+', '+'}},
    {SDL_SCANCODE_END, {0x4F, 0x23, 0, 0}},   {SDL_SCANCODE_KP_1, {0x4F, 0x23, 0, 0}},
    {SDL_SCANCODE_DOWN, {0x50, 0x28, 0, 0}},  {SDL_SCANCODE_KP_2, {0x50, 0x28, 0, 0}},
    {SDL_SCANCODE_PAGEDOWN, {0x51, 0x22, 0, 0}}, {SDL_SCANCODE_KP_3, {0x51, 0x22, 0, 0}},
    {SDL_SCANCODE_INSERT, {0x52, 0x2D, 0, 0}}, {SDL_SCANCODE_KP_0, {0x52, 0x2D, 0, 0}},
    {SDL_SCANCODE_DELETE, {0x53, 0x2E, 0, 0}}, {SDL_SCANCODE_KP_PERIOD, {0x53, 0x2E, 0, 0}},
    {SDL_SCANCODE_F11, {0x57, 0x7A, 0, 0}},   {SDL_SCANCODE_F12, {0x58, 0x7B, 0, 0}},
    {SDL_SCANCODE_PAUSE, {0x45, 0x13, 0, 0}},
};

}  // namespace

// Searches by SDL scancode because the PC scan code is ambiguous: NumLock and Pause both have 0x45
// and differ only in virtual key, 0x90 against 0x13.
std::optional<KeyInfo> LookupKey(SDL_Scancode scancode) {
  for (const Entry& e : kKeys)
    if (e.scancode == scancode) return e.info;
  // A key without a row, such as SDL_SCANCODE_LGUI, ends here, so callers must test the result
  // before using it.
  return std::nullopt;
}

// The scan code fills the high byte and the character the low one, so the result fits in 16 bits.
// The A key gives 0x1E x 256 + 'a' = 7680 + 97 = 7777, or 7745 with Shift. Keys that type nothing
// leave the low byte 0: Up is 0x48 x 256 = 18432.
uint32_t KeyMessage(const KeyInfo& key, bool shift) {
  return static_cast<uint32_t>(key.scan_code) * 256u + (shift ? key.shift_character : key.character);
}

// Tries the short aliases first and leaves other names to SDL. The scancode returned may still be
// one that LookupKey has no row for.
SDL_Scancode ScancodeFromName(std::string_view name) {
  std::string lower;
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF, which a plain char above 127 can be.
  for (char c : name) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  // Spellings that differ from SDL's own key names, such as "enter" for "Return" or "comma" for
  // ",". They must be lower case here to match the lowered input. The modifier names pick the left
  // key, whose KeyInfo equals that of the right one.
  static const std::pair<const char*, SDL_Scancode> kAliases[] = {
      {"esc", SDL_SCANCODE_ESCAPE},     {"enter", SDL_SCANCODE_RETURN},
      {"semicolon", SDL_SCANCODE_SEMICOLON}, {"comma", SDL_SCANCODE_COMMA},
      {"period", SDL_SCANCODE_PERIOD},  {"slash", SDL_SCANCODE_SLASH},
      {"shift", SDL_SCANCODE_LSHIFT},   {"ctrl", SDL_SCANCODE_LCTRL},
      {"alt", SDL_SCANCODE_LALT},       {"pgup", SDL_SCANCODE_PAGEUP},
      {"pgdn", SDL_SCANCODE_PAGEDOWN},  {"apostrophe", SDL_SCANCODE_APOSTROPHE},
  };
  for (const auto& [alias, code] : kAliases)
    if (lower == alias) return code;
  // SDL gets the name as it was given. The copy into a string supplies the terminating null that a
  // string_view need not have.
  return SDL_GetScancodeFromName(std::string(name).c_str());
}

}  // namespace tam::platform
