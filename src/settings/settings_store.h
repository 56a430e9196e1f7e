#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/password_protection.h"
#include "platform/settings_file.h"
#include "settings/settings.h"

namespace tam {

// Hand-overs to the objects that own a setting while the program runs, called during the load
// at the point where the value is read; an empty one is skipped.
struct SettingsLoadHooks {
  // VOLUME was present and in range: give it to the sound engine and apply it (a change of 0).
  std::function<void(int volume)> volume;
  // PORTGUID was present: tell the MIDI engine to use that port.
  std::function<void(int16_t port)> port;
};

// What the save writes on behalf of other objects.
struct SettingsSaveInputs {
  int volume = 100;                // the sound engine's master volume
  std::optional<int16_t> port;     // the MIDI engine's current port (none: PORTGUID untouched)
  // The selected song's path when it is a song of our own format (none for no song or a
  // Be-Music Script song: LASTMUSIC keeps its stored value).
  std::optional<std::string> own_format_song;
};

// The per-user settings store of one edition: the key "<config root>/<program name>", that
// is $XDG_CONFIG_HOME/tambala/settings or .../tambala-easy/settings, with the password key
// file "password.key" beside it. It holds the key open from the load to the save.
class SettingsStore {
 public:
  static constexpr char kPasswordKeyFile[] = "password.key";

  // The store of `program_name` ("tambala" or "tambala-easy") under `config_root`.
  explicit SettingsStore(std::string program_name, std::string config_root = platform::UserConfigRoot(),
                         platform::SettingsWriter writer = nullptr);

  // Sets every default, opens the key (creating it when missing) and, when it existed, reads
  // each value in the fixed order; an absent value, one of another type or one out of range
  // keeps its default. Answers whether the key existed.
  bool Load(Settings& settings, const SettingsLoadHooks& hooks = {});
  // Writes the values in the fixed order (TAMPASS protected when SAVEPASS is 1, removed when
  // it is 0), then closes the key. Answers whether the file was written; failure is harmless.
  bool Save(const Settings& settings, const SettingsSaveInputs& inputs);

  // The settings file and the password key file.
  std::string FilePath() const;
  std::string KeyFilePath() const;

 private:
  std::string ReadPassword();

  std::string program_name_;
  std::string config_root_;
  platform::RegistryKey key_;
  platform::PasswordProtection protection_;
};

// The synthesizer's values (SOUNDFONT, REVERB, CHORUS) of the stored settings, read before the
// sound engine is made; everything else keeps its default.
Settings ReadSynthesizerSettings(const std::string& program_name, const std::string& config_root = platform::UserConfigRoot());
void ReadSynthesizerValues(platform::RegistryKey& key, Settings& settings);
// The stored window mode (WINDOWED, 0 or 1), read before the window opens; 0 when it is absent
// or out of range.
int ReadWindowedSetting(const std::string& program_name, const std::string& config_root = platform::UserConfigRoot());

// The start-up's reset of the play state: the password is remembered again (SAVEPASS 1), so a
// stored 0 never outlives start-up; only the send dialog switches it off for one run.
void ResetPlayStateSettings(Settings& settings);

}  // namespace tam
