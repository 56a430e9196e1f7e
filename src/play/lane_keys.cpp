/*
 * Compares what the player holds with the track's key_down flags once a frame and reports the
 * differences to the handlers, and turns virtual-key codes into names for the screens. Polling
 * never writes the flags itself: a handler has to set or clear key_down, or the same press or
 * release is reported again in the next frame.
 */
#include "play/lane_keys.h"

#include <cctype>

#include "platform/input_event.h"

namespace tam {
namespace {

struct NamedKey {
  uint8_t code;
  const char* name;
};

// Codes with a name of their own; digits, letters, numpad digits and F-keys come from ranges.
constexpr NamedKey kNamedKeys[] = {
    {1, "LBUTTON"}, {2, "RBUTTON"}, {3, "CANCEL"}, {4, "MBUTTON"}, {8, "BACK"}, {9, "TAB"},
    {12, "CLEAR"}, {13, "RETURN"}, {16, "SHIFT"}, {17, "CONTROL"}, {18, "MENU"}, {19, "PAUSE"},
    {20, "CAPITAL"}, {21, "HANGUL"}, {23, "JUNJA"}, {24, "FINAL"}, {25, "HANJA"}, {27, "ESCAPE"},
    {28, "CONVERT"}, {29, "NONCONVERT"}, {30, "ACCEPT"}, {31, "MODECHANGE"}, {32, "SPACE"},
    {33, "PgUp"}, {34, "PgDn"}, {35, "END"}, {36, "HOME"}, {37, "LEFT"}, {38, "UP"}, {39, "RIGHT"},
    {40, "DOWN"}, {41, "SELECT"}, {42, "PRINT"}, {43, "EXECUTE"}, {44, "SNAPSHOT"}, {45, "INSERT"},
    {46, "DELETE"}, {47, "HELP"}, {91, "LWIN"}, {92, "RWIN"}, {93, "APPS"}, {106, "MULTIPLY"},
    {107, "ADD"}, {108, "SEPARATOR"}, {109, "SUBTRACT"}, {110, "DECIMAL"}, {111, "DIVIDE"},
    {144, "NUMLOCK"}, {145, "SCROLL"}, {160, "LSHIFT"}, {161, "RSHIFT"}, {162, "LCONTROL"},
    {163, "RCONTROL"}, {164, "LMENU"}, {165, "RMENU"}, {186, ";"}, {187, "="}, {188, ","},
    {189, "-"}, {190, "."}, {191, "/"}, {192, "`"}, {219, "["}, {220, "\\"}, {221, "]"}, {222, "'"},
    {246, "ATTN"}, {247, "CRSEL"}, {248, "EXSEL"}, {249, "EREOF"}, {250, "PLAY"}, {251, "ZOOM"},
    {252, "NONAME"}, {253, "PA1"}, {254, "OEM_CLEAR"},
};

}  // namespace

bool LaneHeldByPlayer(int lane, const platform::KeyStateTable& keys, const std::array<uint32_t, kLaneCount>& lane_keys,
                      const ControllerLaneHolds& holds) {
  if (lane < 0 || lane >= kLaneCount) return false;
  const uint32_t code = lane_keys[static_cast<size_t>(lane)];
  // A key code of 256 or more never reaches the key table and counts as not held; a controller can
  // still hold the lane.
  return (code < 256 && keys.IsDown(static_cast<int>(code))) || holds.Held(lane);
}

void PollLaneKeys(const SongTrack& track, const platform::KeyStateTable& keys,
                  const std::array<uint32_t, kLaneCount>& lane_keys, const ControllerLaneHolds& holds,
                  const std::array<uint8_t, kLaneCount>& lane_velocity, LaneHandlers& handlers) {
  for (int lane = 0; lane < kLaneCount; ++lane) {
    const size_t l = static_cast<size_t>(lane);
    const bool down = LaneHeldByPlayer(lane, keys, lane_keys, holds);
    // The flags are read afresh: a handler may change them for the lanes after its own.
    if (down && !track.key_down[l]) {
      handlers.LaneDown(lane);
    } else if (!down && track.key_down[l] && lane_velocity[l] == 0) {
      // While the music keyboard still has a velocity on the lane, the release is put off; it
      // comes in the first poll that finds the velocity at 0 and the flag still set.
      handlers.LaneUp(lane);
    }
  }
}

std::string KeyName(uint32_t code) {
  // Virtual-key codes of digits and letters equal their ASCII characters, so the code is the name.
  if (code >= '0' && code <= '9') return std::string(1, static_cast<char>(code));
  if (code >= 'A' && code <= 'Z') return std::string(1, static_cast<char>(code));
  if (code >= 96 && code <= 105) return "NUMPAD" + std::to_string(code - 96);
  // 112 gives F1 and 135 gives F24; in the range above, 96 gives NUMPAD0 and 105 NUMPAD9.
  if (code >= 112 && code <= 135) return "F" + std::to_string(code - 111);
  for (const NamedKey& key : kNamedKeys)
    if (key.code == code) return key.name;
  return std::to_string(code);
}

// Single characters and names that already have a lower-case letter, such as "PgUp", pass through
// unchanged.
std::string KeyLabel(uint32_t code) {
  std::string name = KeyName(code);
  // The key dialog's upper-case names, in the case a keyboard prints them ("Space", "LShift").
  if (name.size() > 1 && name.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos) {
    // The first character stays as it is, so "SPACE" becomes "Space"; digits are not affected. The
    // cast to unsigned char is needed because std::tolower is undefined for negative values.
    for (size_t i = 1; i < name.size(); ++i) name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    // Names with a side get their second capital back: "LSHIFT" is "Lshift" by now and becomes
    // "LShift". Comparing the whole rest of the name leaves "Left" and "Right" alone.
    for (const char* side : {"shift", "control", "menu", "win"})
      if ((name[0] == 'L' || name[0] == 'R') && name.substr(1) == side)
        name[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[1])));
  }
  return name;
}

}  // namespace tam
