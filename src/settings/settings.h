#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/controller_map.h"

namespace tam {

// Number of playing keys (lanes 0 to 6, stored as DO, RE, MI, FA, SO, RA, SI).
inline constexpr int kLaneKeyCount = 7;

// The lanes the player bound on one game controller or joystick, kept by its name.
struct ControllerLanes {
  std::string device;  // the device's name, cut to kControllerNameMax bytes
  platform::LaneControls lanes{};
};

// The player's settings as the program holds them while it runs, with their defaults. The
// settings store (settings/settings_store.h) reads them at start-up and writes them at exit.
struct Settings {
  // Longest texts kept in memory, in bytes without the terminator.
  static constexpr size_t kUserIdMax = 15;
  static constexpr size_t kLastMusicMax = 259;
  static constexpr size_t kTamIdMax = 32;
  static constexpr size_t kTamPassMax = 32;

  std::string user_id = "DEFAULT";  // "USERID": the player name
  // "DO".."SI": the virtual-key codes of the playing keys, lanes 0 to 6 (A S C Space M L ;).
  std::array<uint32_t, kLaneKeyCount> lane_keys = {0x41, 0x53, 0x43, 0x20, 0x4D, 0x4C, 0xBA};
  std::string last_music;         // "LASTMUSIC": path of the last selected song file
  bool last_music_found = false;  // LASTMUSIC was present when the settings were read
  int16_t speed = 10;             // "SPEED": note speed 3..12 (shown as 13 - speed)
  int volume = 100;               // "VOLUME" as read: the sound engine holds it while running
  int16_t mascot = 0;             // "MASCOT": mascot character 0..7
  int bitblt = 1;                 // "BITBLT": use of video memory for sprites, 0 or 1 (read only)
  std::optional<int16_t> port_guid;  // "PORTGUID" as read: the MIDI output port, none when absent
  std::string tam_id;             // "TAMID": ranking user ID
  std::string tam_pass;           // "TAMPASS": ranking password, plain only in memory
  int save_pass = 1;              // "SAVEPASS": keep the password between runs, 0 or 1
  // "RANKHOST": the ranking server's base URL (http:// or https://, e.g.
  // "https://rank.example.org"); scores are sent to <RANKHOST>/rank/ranking.asp. Empty: none.
  std::string rank_host;
  // The synthesizer: "SOUNDFONT" a General MIDI soundfont tried before the system's, "REVERB"
  // and "CHORUS" its effects (0 or 1; off by default because the synthesizer's effects allocate
  // memory on the audio thread).
  std::string soundfont;
  int reverb = 0;
  int chorus = 0;
  // "MIDIINPUT": the ALSA sequencer port ("client: port" name) of the MIDI keyboard that plays as
  // the music keyboard; empty: the first hardware port connected, "none": no MIDI keyboard.
  std::string midi_input;
  // "LATENCY": milliseconds that the player's system adds beyond the sound device's reported
  // output latency (-500..500); judgement and drawing run that much behind the music engine.
  // Set by the calibration (--calibrate).
  int latency_ms = 0;
  // "WINDOWED": the window mode the player last switched to (Alt+Enter or the window manager's
  // own switch), 0 full screen, 1 a window; the next start uses it unless --windowed or
  // --fullscreen says otherwise.
  int windowed = 0;
  // "CONTROLLER1".."CONTROLLER16": the lanes bound in the key dialog on each game controller or
  // joystick, by device name, the one bound last at the end; a device without its own plays the
  // default map of its kind.
  std::vector<ControllerLanes> controller_lanes;
  // "MAKERURL": the maker's web address under the version text of the main menu.
  std::string maker_url = "www.brasswood-studio.example";
};

}  // namespace tam
