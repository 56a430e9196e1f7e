/*
 * Moves the player's settings between a Settings value in memory and named values under one key of
 * the settings file. Load starts from the defaults and overwrites a field only when its stored
 * value is there and acceptable, so a damaged entry costs just that entry. Save writes under the
 * same names and closes the key. Load leaves the key open for that, so it has to run before Save.
 * The password takes its own path through protection_, and the free functions open a key of their
 * own to read a few values ahead of Load.
 */
#include "settings/settings_store.h"

#include "platform/trace.h"
#include "platform/utf8_text.h"
#include "play/latency.h"
#include "settings/controller_lanes.h"

namespace tam {
namespace {

// Indexed by lane, by Load and Save alike: changing the order would hand stored keys to other
// lanes.
constexpr const char* kLaneKeyNames[kLaneKeyCount] = {"DO", "RE", "MI", "FA", "SO", "RA", "SI"};

// A stored text as the program holds it: plain text up to its first NUL, cut to its field.
using platform::FitToField;

// Earlier versions stored the password with each byte negated (256 - b).
std::string DecodeLegacyPassword(const std::string& stored) {
  std::string plain(stored.size(), '\0');
  // Negating modulo 256 undoes itself: a stored 191 becomes 256 - 191 = 65, the letter A. The
  // minus works on an int, so the outer cast to a byte does the wrapping.
  for (size_t i = 0; i < stored.size(); ++i)
    plain[i] = static_cast<char>(static_cast<uint8_t>(-static_cast<uint8_t>(stored[i])));
  return plain;
}

// A 32-bit value read as a signed number.
std::optional<int32_t> ReadSigned(platform::RegistryKey& key, const char* name) {
  uint32_t raw = 0;
  if (!key.ReadDword(name, raw)) return std::nullopt;
  return static_cast<int32_t>(raw);
}

// Both bounds are inclusive. An absent value and one out of range give the same empty answer, so a
// caller that assigns only on success keeps its default; only the second is traced.
std::optional<int32_t> ReadInRange(platform::RegistryKey& key, const char* name, int32_t low, int32_t high) {
  const auto value = ReadSigned(key, name);
  if (value && (*value < low || *value > high)) {
    platform::Trace("Settings: %s out of range, default kept\n", name);
    return std::nullopt;
  }
  return value;
}

// A negative number must fill all 32 bits for ReadSigned to get it back: -2 is stored as
// 0xFFFFFFFE. Stored as 0xFFFE it would read as 65534, and the range check of PORTGUID would
// refuse it.
uint32_t SignExtended(int32_t value) { return static_cast<uint32_t>(value); }

// The value that keeps the lanes of the n-th device (1..kStoredControllersMax).
std::string ControllerValueName(size_t n) { return "CONTROLLER" + std::to_string(n); }

}  // namespace

// KeyFilePath() runs inside the initializer list and reads both strings, so they must stay
// declared before protection_ in the class.
SettingsStore::SettingsStore(std::string program_name, std::string config_root, platform::SettingsWriter writer)
    : program_name_(std::move(program_name)),
      config_root_(std::move(config_root)),
      key_(config_root_, writer),
      protection_(KeyFilePath()) {}

std::string SettingsStore::FilePath() const { return config_root_ + "/" + program_name_ + "/settings"; }

std::string SettingsStore::KeyFilePath() const {
  return config_root_ + "/" + program_name_ + "/" + kPasswordKeyFile;
}

bool SettingsStore::Load(Settings& settings, const SettingsLoadHooks& hooks) {
  settings = Settings{};
  bool existed = key_.OpenKey(config_root_, program_name_);
  if (!existed) {
    key_.CreateKey(config_root_, program_name_);
    platform::Trace("Settings: new settings file %s\n", FilePath().c_str());
  }
  // Open again under the remembered name; the key stays open until the save.
  key_.OpenKeyNamed(config_root_, program_name_);
  // A key just created holds nothing to read: the defaults stand and no hook is called.
  if (!existed) return false;

  std::string text;
  if (key_.ReadString("USERID", text)) settings.user_id = FitToField(text, Settings::kUserIdMax);
  for (int lane = 0; lane < kLaneKeyCount; ++lane)
    if (auto code = ReadInRange(key_, kLaneKeyNames[lane], 1, 254)) settings.lane_keys[lane] = static_cast<uint32_t>(*code);
  if (key_.ReadString("LASTMUSIC", text)) {
    settings.last_music = FitToField(text, Settings::kLastMusicMax);
    // Tells a stored path, even an empty one, from no stored path at all.
    settings.last_music_found = true;
  }
  if (auto speed = ReadInRange(key_, "SPEED", 3, 12)) settings.speed = static_cast<int16_t>(*speed);
  if (auto volume = ReadInRange(key_, "VOLUME", 0, 100)) {
    settings.volume = *volume;
    if (hooks.volume) hooks.volume(*volume);
  }
  if (auto mascot = ReadInRange(key_, "MASCOT", 0, 7)) settings.mascot = static_cast<int16_t>(*mascot);
  if (auto bitblt = ReadInRange(key_, "BITBLT", 0, 1)) settings.bitblt = *bitblt;
  if (auto port = ReadInRange(key_, "PORTGUID", INT16_MIN, INT16_MAX)) {
    settings.port_guid = static_cast<int16_t>(*port);
    if (hooks.port) hooks.port(*settings.port_guid);
  }
  if (key_.ReadString("TAMID", text)) settings.tam_id = FitToField(text, Settings::kTamIdMax);
  settings.tam_pass = ReadPassword();
  if (auto save_pass = ReadInRange(key_, "SAVEPASS", 0, 1)) settings.save_pass = *save_pass;
  if (auto latency = ReadInRange(key_, "LATENCY", kMinLatencyMs, kMaxLatencyMs)) settings.latency_ms = *latency;
  if (auto windowed = ReadInRange(key_, "WINDOWED", 0, 1)) settings.windowed = *windowed;
  if (key_.ReadString("RANKHOST", text)) settings.rank_host = text;
  // The limit is the text's own length, so nothing is cut for size; only what follows a NUL goes.
  if (key_.ReadString("MAKERURL", text)) settings.maker_url = FitToField(text, text.size());
  ReadSynthesizerValues(key_, settings);
  if (key_.ReadString("MIDIINPUT", text)) settings.midi_input = text;
  // Read in ascending order because StoreControllerLanes appends: the device bound last ends up
  // last again. Gaps are skipped, and a later entry for the same name replaces the earlier one.
  for (size_t n = 1; n <= kStoredControllersMax; ++n) {
    if (!key_.ReadString(ControllerValueName(n), text)) continue;
    if (auto lanes = ParseControllerLanes(text)) StoreControllerLanes(settings, lanes->device, lanes->lanes);
    else platform::Trace("Settings: %s is not a controller's lanes, left out\n", ControllerValueName(n).c_str());
  }
  return true;
}

// Shared by Load and ReadSynthesizerSettings, so both apply the same ranges.
void ReadSynthesizerValues(platform::RegistryKey& key, Settings& settings) {
  std::string text;
  if (key.ReadString("SOUNDFONT", text)) settings.soundfont = text;
  if (auto reverb = ReadInRange(key, "REVERB", 0, 1)) settings.reverb = *reverb;
  if (auto chorus = ReadInRange(key, "CHORUS", 0, 1)) settings.chorus = *chorus;
}

Settings ReadSynthesizerSettings(const std::string& program_name, const std::string& config_root) {
  Settings settings;
  platform::RegistryKey key(config_root);
  // The key is opened but not created here: Load's answer depends on whether it existed before.
  if (key.OpenKey(config_root, program_name)) ReadSynthesizerValues(key, settings);
  return settings;
}

int ReadWindowedSetting(const std::string& program_name, const std::string& config_root) {
  platform::RegistryKey key(config_root);
  if (!key.OpenKey(config_root, program_name)) return Settings{}.windowed;
  return ReadInRange(key, "WINDOWED", 0, 1).value_or(Settings{}.windowed);
}

std::string SettingsStore::ReadPassword() {
  std::vector<uint8_t> sealed;
  // The protected form goes first. When it is present but cannot be opened, the answer is an empty
  // password, without trying the older form.
  if (key_.ReadProtected("TAMPASS", sealed)) {
    if (auto plain = protection_.Unprotect(sealed)) return FitToField(*plain, Settings::kTamPassMax);
    platform::Trace("Settings: the stored password cannot be read back, left empty\n");
    return std::string();
  }
  std::string legacy;
  // LastType is asked straight after the attempt on TAMPASS, before another read can change what
  // it refers to.
  if (key_.LastType() == platform::ValueType::kString && key_.ReadString("TAMPASS", legacy))
    return FitToField(DecodeLegacyPassword(legacy), Settings::kTamPassMax);
  return std::string();
}

bool SettingsStore::Save(const Settings& settings, const SettingsSaveInputs& inputs) {
  key_.WriteString("USERID", settings.user_id);
  for (int lane = 0; lane < kLaneKeyCount; ++lane) key_.WriteDword(kLaneKeyNames[lane], settings.lane_keys[lane]);
  if (inputs.own_format_song) key_.WriteString("LASTMUSIC", *inputs.own_format_song);
  key_.WriteDword("SPEED", SignExtended(settings.speed));
  // The volume comes from the inputs, since settings.volume still holds what was read at the
  // start.
  key_.WriteDword("VOLUME", SignExtended(inputs.volume));
  key_.WriteDword("MASCOT", SignExtended(settings.mascot));
  key_.WriteString("TAMID", settings.tam_id);
  // Becomes true only when protecting and writing both succeed. Every other way through, including
  // SAVEPASS 0, ends in the deletion below.
  bool password_kept = false;
  if (settings.save_pass == 1 && key_.IsOpen()) {
    if (auto sealed = protection_.Protect(settings.tam_pass)) password_kept = key_.WriteProtected("TAMPASS", *sealed);
    else platform::Trace("Settings: the password cannot be protected and is not kept\n");
  }
  // Never leave an older or weaker form behind when the current password was not stored.
  if (!password_kept) key_.DeleteValue("TAMPASS");
  key_.WriteDword("SAVEPASS", SignExtended(settings.save_pass));
  if (inputs.port) key_.WriteDword("PORTGUID", SignExtended(*inputs.port));
  key_.WriteString("MAKERURL", settings.maker_url);
  key_.WriteString("RANKHOST", settings.rank_host);
  key_.WriteString("SOUNDFONT", settings.soundfont);
  key_.WriteDword("REVERB", static_cast<uint32_t>(settings.reverb));
  key_.WriteDword("CHORUS", static_cast<uint32_t>(settings.chorus));
  key_.WriteString("MIDIINPUT", settings.midi_input);
  key_.WriteDword("LATENCY", SignExtended(settings.latency_ms));
  key_.WriteDword("WINDOWED", static_cast<uint32_t>(settings.windowed));
  // Names count from 1 and the vector from 0. With three devices, CONTROLLER1 to CONTROLLER3 are
  // written and 4 to 16 deleted; otherwise entries of a longer, older list would come back at the
  // next load.
  for (size_t n = 1; n <= kStoredControllersMax; ++n) {
    if (n <= settings.controller_lanes.size()) key_.WriteString(ControllerValueName(n), FormatControllerLanes(settings.controller_lanes[n - 1]));
    else key_.DeleteValue(ControllerValueName(n));
  }
  if (!key_.IsOpen()) return false;
  return key_.CloseKey();
}

// Changes the value in memory only; the stored SAVEPASS follows at the next Save.
void ResetPlayStateSettings(Settings& settings) { settings.save_pass = 1; }

}  // namespace tam
