/*
 * Checks that settings survive the trip from a Settings struct to a file on disk and back, and
 * that bad, missing or foreign data never costs more than the value concerned. Most tests follow
 * one path: put a file in place by hand or by an earlier save, Load it, change the struct, Save
 * it, then look either at the raw values on disk or at what a newly made store loads. The fixture
 * points XDG_CONFIG_HOME at a temporary folder before any store is made, and the tests after it
 * pass their folder explicitly instead. A store is loaded before it is saved throughout, and
 * ResetPlayStateSettings, where used, comes between the two.
 */
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include "support/file_inspection.h"
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/trace.h"
#include "res/temp_directory.h"
#include "settings/controller_lanes.h"

namespace tam {
namespace {

using testing_support::ModeOf;
using testing_support::ReadText;

using platform::RegistryKey;
using platform::ValueType;

// The tests also search for the middle part alone, so a partly written password is caught too. The
// first letter matters to the legacy test, which looks for its negated byte.
constexpr char kPassword[] = "Zq7-hunter2-pass";

// Each test runs with its own configuration folder, as a fresh user would.
class SettingsStoreTest : public ::testing::Test {
 protected:
  // Must run before a store is made without an explicit folder, because such a store finds its
  // place through this variable. The old value is copied into a string, since setenv may
  // invalidate the pointer getenv returned.
  void SetUp() override {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_xdg_ = old;
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
  }
  // A variable that was unset before is unset again rather than set to empty, so later tests in
  // the same process see the environment they started with.
  void TearDown() override {
    if (saved_xdg_) setenv("XDG_CONFIG_HOME", saved_xdg_->c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
  }

  // Writes values straight into the stored key, as an earlier run or a hand edit would.
  template <typename Fill>
  void Prepare(Fill fill, const std::string& program = "tambala") {
    // Works on a fresh folder and on a file that is already there. In the second case the other
    // stored values stay, which lets a test save first and then alter one value. A failed ASSERT
    // here leaves only this helper, and the calling test runs on.
    RegistryKey key(root_);
    ASSERT_TRUE(key.CreateKey(root_, program));
    fill(key);
    ASSERT_TRUE(key.CloseKey());
  }

  // The stored values, read back through a key of their own.
  std::vector<RegistryKey::Value> Stored(const std::string& program = "tambala") {
    // Parses the file without going through SettingsStore, so it shows values the store would
    // reject, drop or decrypt on loading.
    return platform::ParseSettingsFile(ReadText(root_ + "/" + program + "/settings"));
  }
  // The result points into the vector passed in, so keep that vector in a variable if the pointer
  // is used beyond the same expression. Null means the name is not stored.
  const RegistryKey::Value* StoredValue(const std::vector<RegistryKey::Value>& values, const std::string& name) {
    for (const auto& value : values)
      if (value.name == name) return &value;
    return nullptr;
  }

  // Makes a new store and a new struct on each call, so what it returns can only have come from
  // disk or from the defaults, not from an object the test changed earlier.
  Settings LoadFresh(const SettingsLoadHooks& hooks = {}, bool* existed = nullptr) {
    Settings settings;
    SettingsStore store("tambala");
    const bool was = store.Load(settings, hooks);
    if (existed) *existed = was;
    return settings;
  }

  // Has to stay above root_, which is built from its path: members are initialised in the order
  // they are declared.
  res::TempDirectory dir_;
  std::string root_ = dir_.Path() + "xdg";
  // Empty when the variable was not set at all, which TearDown must tell apart from a variable set
  // to an empty text.
  std::optional<std::string> saved_xdg_;
};

// Volume, port and last song are left out because Save takes those from its second argument, and
// bitblt because Save does not write it. The negative latency checks that a sign survives being
// stored as an unsigned 32-bit number.
Settings NonDefaultSettings() {
  Settings s;
  s.user_id = "PLAYER1";
  s.lane_keys = {0x5A, 0x58, 0x44, 0x46, 0x4A, 0x4B, 0x4C};
  s.speed = 5;
  s.mascot = 6;
  s.tam_id = "ranker@example";
  s.tam_pass = kPassword;
  s.save_pass = 1;
  s.maker_url = "maker.example/home";
  s.midi_input = "USB Keys: USB Keys MIDI 1";
  s.latency_ms = -35;
  s.rank_host = "https://rank.example.org:8443";
  s.windowed = 1;
  return s;
}

TEST_F(SettingsStoreTest, FirstStartWithoutAFileKeepsDefaultsAndWritesTheTableAtExit) {
  int hook_calls = 0;
  // Both hooks raise the same counter, so a count of zero proves that neither was called.
  SettingsLoadHooks hooks{[&](int) { ++hook_calls; }, [&](int16_t) { ++hook_calls; }};
  Settings settings;
  settings.speed = 4;  // leftovers are replaced by the defaults
  SettingsStore store("tambala");
  EXPECT_FALSE(store.Load(settings, hooks));
  EXPECT_EQ(store.FilePath(), root_ + "/tambala/settings");
  EXPECT_EQ(hook_calls, 0) << "the engines keep their own volume and port";
  const Settings defaults;
  EXPECT_EQ(settings.user_id, "DEFAULT");
  EXPECT_EQ(settings.lane_keys, (std::array<uint32_t, 7>{65, 83, 67, 32, 77, 76, 186}));
  EXPECT_EQ(settings.speed, 10);
  EXPECT_EQ(settings.volume, 100);
  EXPECT_EQ(settings.mascot, 0);
  EXPECT_EQ(settings.bitblt, 1);
  EXPECT_EQ(settings.save_pass, 1);
  EXPECT_FALSE(settings.last_music_found);
  EXPECT_FALSE(settings.port_guid);
  EXPECT_EQ(settings.tam_id, "");
  EXPECT_EQ(settings.tam_pass, "");
  EXPECT_EQ(settings.maker_url, defaults.maker_url);
  EXPECT_EQ(ModeOf(root_ + "/tambala"), 0700u);
  EXPECT_EQ(ModeOf(store.FilePath()), 0600u);

  ResetPlayStateSettings(settings);
  // The second argument holds the volume, the port and the path of the last song. Port 0 is a real
  // port and is written as PORTGUID, while the missing path leaves LASTMUSIC out.
  ASSERT_TRUE(store.Save(settings, {100, int16_t{0}, std::nullopt}));
  std::vector<std::string> names;
  for (const auto& value : Stored()) names.push_back(value.name);
  // The comparison covers order as well as presence, so a new setting has to be added here at its
  // place in the save order. TAMPASS is listed even though the password is empty.
  EXPECT_EQ(names, (std::vector<std::string>{"USERID", "DO", "RE", "MI", "FA", "SO", "RA", "SI", "SPEED",
                                             "VOLUME", "MASCOT", "TAMID", "TAMPASS", "SAVEPASS", "PORTGUID",
                                             "MAKERURL", "RANKHOST", "SOUNDFONT", "REVERB", "CHORUS", "MIDIINPUT", "LATENCY",
                                             "WINDOWED"}))
      << "every value in the save order, without BITBLT and without LASTMUSIC when no song was chosen";
  EXPECT_EQ(ModeOf(store.FilePath()), 0600u);
  EXPECT_EQ(ModeOf(store.KeyFilePath()), 0600u);
}

TEST_F(SettingsStoreTest, EveryValueRoundTripsThroughTheFile) {
  const Settings saved = NonDefaultSettings();
  {
    Settings ignored;
    SettingsStore store("tambala");
    store.Load(ignored);
    // The volume stored is the 37 given here, not the one in the struct, which still has its
    // default of 100.
    ASSERT_TRUE(store.Save(saved, {37, int16_t{-2}, std::string("/songs/Pop/Song One.tam")}));
  }
  Prepare([](RegistryKey& key) { key.WriteDword("BITBLT", 0); });  // read only: set by hand

  std::vector<std::string> calls;
  SettingsLoadHooks hooks{[&](int volume) { calls.push_back("volume " + std::to_string(volume)); },
                          [&](int16_t port) { calls.push_back("port " + std::to_string(port)); }};
  bool existed = false;
  const Settings loaded = LoadFresh(hooks, &existed);
  EXPECT_TRUE(existed);
  EXPECT_EQ(loaded.user_id, saved.user_id);
  EXPECT_EQ(loaded.lane_keys, saved.lane_keys);
  EXPECT_EQ(loaded.last_music, "/songs/Pop/Song One.tam");
  EXPECT_TRUE(loaded.last_music_found);
  EXPECT_EQ(loaded.speed, 5);
  // With the accepted range of 3 to 12, this sum gives shown speeds from 10 down to 1, so a
  // smaller stored number is a higher shown speed.
  EXPECT_EQ(13 - loaded.speed, 8) << "a stored speed of 5 is shown as 8";
  EXPECT_EQ(loaded.volume, 37);
  EXPECT_EQ(loaded.mascot, 6);
  EXPECT_EQ(loaded.midi_input, saved.midi_input);
  EXPECT_EQ(loaded.bitblt, 0);
  EXPECT_EQ(loaded.port_guid, -2);
  EXPECT_EQ(loaded.tam_id, saved.tam_id);
  EXPECT_EQ(loaded.tam_pass, kPassword);
  EXPECT_EQ(loaded.save_pass, 1);
  EXPECT_EQ(loaded.maker_url, saved.maker_url);
  EXPECT_EQ(loaded.latency_ms, -35);
  EXPECT_EQ(loaded.rank_host, saved.rank_host);
  EXPECT_EQ(loaded.windowed, 1);
  // The volume hook runs before the port hook, and each runs once with the stored value.
  EXPECT_EQ(calls, (std::vector<std::string>{"volume 37", "port -2"}));
}

TEST_F(SettingsStoreTest, ValuesOfTheWrongTypeKeepTheirDefaults) {
  Prepare([](RegistryKey& key) {
    // The text "5" would be a valid number for SPEED, VOLUME or MASCOT, so keeping the defaults
    // shows that the store goes by the stored type and does not convert text to numbers.
    for (const char* name : {"DO", "RE", "MI", "FA", "SO", "RA", "SI", "SPEED", "VOLUME", "MASCOT", "BITBLT",
                             "PORTGUID", "SAVEPASS"})
      key.WriteString(name, "5");
    for (const char* name : {"USERID", "LASTMUSIC", "TAMID", "MAKERURL"}) key.WriteDword(name, 5);
    key.WriteDword("TAMPASS", 5);
  });
  int hook_calls = 0;
  bool existed = false;
  const Settings loaded = LoadFresh({[&](int) { ++hook_calls; }, [&](int16_t) { ++hook_calls; }}, &existed);
  EXPECT_TRUE(existed);
  const Settings defaults;
  EXPECT_EQ(loaded.user_id, defaults.user_id);
  EXPECT_EQ(loaded.lane_keys, defaults.lane_keys);
  EXPECT_FALSE(loaded.last_music_found);
  EXPECT_EQ(loaded.speed, defaults.speed);
  EXPECT_EQ(loaded.volume, defaults.volume);
  EXPECT_EQ(loaded.mascot, defaults.mascot);
  EXPECT_EQ(loaded.bitblt, defaults.bitblt);
  EXPECT_FALSE(loaded.port_guid);
  EXPECT_EQ(loaded.tam_id, "");
  EXPECT_EQ(loaded.tam_pass, "");
  EXPECT_EQ(loaded.save_pass, 1);
  EXPECT_EQ(loaded.maker_url, defaults.maker_url);
  EXPECT_EQ(hook_calls, 0);
}

TEST_F(SettingsStoreTest, NumbersOutOfRangeKeepTheirDefaultsAndTheEdgesAreKept) {
  struct Case {
    const char* name;
    uint32_t stored;
    bool accepted;
  };
  // Negative numbers are written as their unsigned 32-bit form: 0xFFFFFFFB is -5, 0xFFFF8000 is
  // -32768, 0xFFFFFE0C is -500 and 0xFFFFFE0B is -501. So the port accepts exactly the int16_t
  // range and the latency -500 to 500. 0x80000000 is the lowest int32_t, whose absolute value does
  // not fit the type, so a check built on abs would be unreliable there.
  const Case cases[] = {
      {"SPEED", 2, false},      {"SPEED", 3, true},       {"SPEED", 12, true},      {"SPEED", 13, false},
      {"SPEED", 0xFFFFFFFB, false},
      {"VOLUME", 0, true},      {"VOLUME", 100, true},    {"VOLUME", 101, false},   {"VOLUME", 0xFFFFFFFF, false},
      {"MASCOT", 7, true},      {"MASCOT", 8, false},     {"MASCOT", 0xFFFFFFFF, false},
      {"BITBLT", 0, true},      {"BITBLT", 2, false},
      {"SAVEPASS", 0, true},    {"SAVEPASS", 2, false},
      {"DO", 0, false},         {"DO", 1, true},          {"SI", 254, true},        {"SI", 255, false},
      {"PORTGUID", 0xFFFF8000, true}, {"PORTGUID", 32767, true}, {"PORTGUID", 32768, false},
      {"LATENCY", 0xFFFFFE0C, true},  {"LATENCY", 500, true},    {"LATENCY", 501, false},
      {"LATENCY", 0xFFFFFE0B, false}, {"LATENCY", 0x80000000, false},
      {"WINDOWED", 0, true},    {"WINDOWED", 1, true},    {"WINDOWED", 2, false},   {"WINDOWED", 0xFFFFFFFF, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.stored));
    // Without this the value of the previous case would stay in the file and could hide or upset
    // the result of the next one.
    std::filesystem::remove_all(root_);
    Prepare([&](RegistryKey& key) { key.WriteDword(c.name, c.stored); });
    std::optional<int> handed_volume;
    const Settings loaded = LoadFresh({[&](int v) { handed_volume = v; }, {}});
    const Settings defaults;
    const std::string name = c.name;
    // Turns the stored form back into the number meant, for example 0xFFFFFE0C into -500, to
    // compare with the signed fields.
    const int32_t as_signed = static_cast<int32_t>(c.stored);
    // What the store holds for the value under test, and what it holds by default.
    std::optional<int64_t> held, fallback;
    // The comma makes both assignments belong to the if. A name added to the table needs a line of
    // its own here; otherwise held stays empty and an accepted case fails.
    if (name == "SPEED") held = loaded.speed, fallback = defaults.speed;
    if (name == "VOLUME") held = loaded.volume, fallback = defaults.volume;
    if (name == "MASCOT") held = loaded.mascot, fallback = defaults.mascot;
    if (name == "BITBLT") held = loaded.bitblt, fallback = defaults.bitblt;
    if (name == "SAVEPASS") held = loaded.save_pass, fallback = defaults.save_pass;
    if (name == "LATENCY") held = loaded.latency_ms, fallback = defaults.latency_ms;
    if (name == "WINDOWED") held = loaded.windowed, fallback = defaults.windowed;
    if (name == "DO") held = loaded.lane_keys[0], fallback = defaults.lane_keys[0];
    if (name == "SI") held = loaded.lane_keys[6], fallback = defaults.lane_keys[6];
    // The port has no default number, so a rejected value shows as an empty optional on both
    // sides, and two empty optionals compare equal.
    if (name == "PORTGUID") {
      if (loaded.port_guid) held = *loaded.port_guid;
      fallback = std::nullopt;
    }
    const bool is_key = name == "DO" || name == "SI";
    // An accepted case expects the stored number itself and a rejected one the default. For
    // example, SPEED 12 expects 12 while SPEED 13 expects 10.
    const std::optional<int64_t> expected =
        c.accepted ? std::optional<int64_t>(is_key ? int64_t{c.stored} : int64_t{as_signed}) : fallback;
    EXPECT_EQ(held, expected);
    // The sound engine is handed a volume only when it was in range, so a rejected 101 must not
    // reach it, not even as the default.
    if (name == "VOLUME") {
      EXPECT_EQ(handed_volume.has_value(), c.accepted);
    }
  }
}

TEST_F(SettingsStoreTest, TextsAreCutToTheirFieldsAndTooLongOnesCountAsAbsent) {
  // USERID is cut from 20 letters to 15 and TAMID from 40 to 32, but LASTMUSIC is dropped whole,
  // since a shortened path would name some other file. The explicit length of 11 is needed to
  // store the bytes after the NUL, where a plain literal would end.
  Prepare([](RegistryKey& key) {
    key.WriteString("USERID", "ABCDEFGHIJKLMNOPQRST");
    key.WriteString("TAMID", std::string(40, 'i'));
    key.WriteString("LASTMUSIC", std::string(200, 'p'));  // 201 bytes with its terminator
    key.WriteString("MAKERURL", std::string("site\0hidden", 11));
  });
  const Settings loaded = LoadFresh();
  EXPECT_EQ(loaded.user_id, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(loaded.tam_id, std::string(32, 'i'));
  EXPECT_FALSE(loaded.last_music_found);
  EXPECT_EQ(loaded.maker_url, "site") << "a stored text is plain text up to its first NUL";

  std::filesystem::remove_all(root_);
  // A cut never splits a character: 14 ASCII letters then a two-byte letter.
  Prepare([](RegistryKey& key) { key.WriteString("USERID", "ABCDEFGHIJKLMN\xC3\xA9Z"); });
  // A plain cut at 15 bytes would keep 0xC3 without the 0xA9 that completes the letter and leave
  // invalid UTF-8, so the text ends one byte earlier, at 14.
  EXPECT_EQ(LoadFresh().user_id, "ABCDEFGHIJKLMN");
}

TEST_F(SettingsStoreTest, SavePassZeroIsOneAgainAfterStartUp) {
  Prepare([](RegistryKey& key) { key.WriteDword("SAVEPASS", 0); });
  Settings settings;
  SettingsStore store("tambala");
  store.Load(settings);
  EXPECT_EQ(settings.save_pass, 0) << "as read";
  // Sets save_pass back to 1 whatever was loaded. This is why a stored 0 does not stop the
  // password from being written below.
  ResetPlayStateSettings(settings);
  EXPECT_EQ(settings.save_pass, 1);
  settings.tam_pass = kPassword;
  ASSERT_TRUE(store.Save(settings, {}));
  const auto values = Stored();
  ASSERT_TRUE(StoredValue(values, "TAMPASS"));
  EXPECT_EQ(StoredValue(values, "SAVEPASS")->number, 1u);
  EXPECT_EQ(LoadFresh().tam_pass, kPassword);
}

TEST_F(SettingsStoreTest, SwitchingSavePassOffRemovesThePasswordAtExit) {
  {
    Settings settings;
    SettingsStore store("tambala");
    store.Load(settings);
    settings.tam_pass = kPassword;
    ASSERT_TRUE(store.Save(settings, {}));
  }
  ASSERT_TRUE(StoredValue(Stored(), "TAMPASS"));
  Settings settings;
  SettingsStore store("tambala");
  store.Load(settings);
  ResetPlayStateSettings(settings);
  // Has to come after ResetPlayStateSettings, which would turn it back to 1 and let the save keep
  // the password.
  settings.save_pass = 0;  // the send dialog's switch
  ASSERT_TRUE(store.Save(settings, {}));
  const auto values = Stored();
  // The password was loaded and is still in the struct, so its absence here comes from the switch
  // alone. An earlier stored copy is removed, not merely left without an update.
  EXPECT_FALSE(StoredValue(values, "TAMPASS"));
  EXPECT_EQ(StoredValue(values, "SAVEPASS")->number, 0u);
  EXPECT_EQ(LoadFresh().tam_pass, "");
}

TEST_F(SettingsStoreTest, TheLegacyNegatedPasswordIsReadAndUpgradedAtTheNextSave) {
  std::string legacy;
  // Negates each byte modulo 256: 'Z' is 90, so it becomes 166, or 0xA6. Doing it twice gives the
  // original byte back, and no character of the password turns into a NUL that would end the text
  // early.
  for (char c : std::string(kPassword)) legacy += static_cast<char>(256 - static_cast<uint8_t>(c));
  Prepare([&](RegistryKey& key) { key.WriteString("TAMPASS", legacy); });

  Settings settings;
  SettingsStore store("tambala");
  store.Load(settings);
  EXPECT_EQ(settings.tam_pass, kPassword);
  ResetPlayStateSettings(settings);
  ASSERT_TRUE(store.Save(settings, {}));

  const auto values = Stored();
  const RegistryKey::Value* stored = StoredValue(values, "TAMPASS");
  ASSERT_TRUE(stored);
  // The type is what tells the new form from the old: a legacy password is stored as a string, an
  // upgraded one as a protected value.
  EXPECT_EQ(stored->type, ValueType::kProtected);
  const std::string file_text = ReadText(store.FilePath());
  EXPECT_EQ(file_text.find(kPassword), std::string::npos);
  // Looks for the four characters backslash, x, A and 6, the escaped spelling of the byte in the
  // text file, not for the byte itself.
  EXPECT_EQ(file_text.find("\\xA6"), std::string::npos) << "the negated form is gone";  // 256 - 'Z'
  EXPECT_EQ(LoadFresh().tam_pass, kPassword);
}

TEST_F(SettingsStoreTest, ThePasswordNeverAppearsInTheFileOrTheTrace) {
  // Started before the first store so that the trace of both saving and loading is searched at the
  // end.
  platform::TraceCapture trace;
  {
    Settings settings;
    SettingsStore store("tambala");
    store.Load(settings);
    settings = NonDefaultSettings();
    ASSERT_TRUE(store.Save(settings, {}));
  }
  EXPECT_EQ(LoadFresh().tam_pass, kPassword);
  // A password that cannot be read back (its key is gone) is dropped quietly.
  std::filesystem::remove(root_ + "/tambala/password.key");
  // The protected value is useless without its key file, so the password loads as empty and the
  // other settings still load.
  EXPECT_EQ(LoadFresh().tam_pass, "");
  EXPECT_TRUE(trace.Contains("cannot be read back")) << trace.Text();

  const std::string file_text = ReadText(root_ + "/tambala/settings");
  EXPECT_EQ(file_text.find(kPassword), std::string::npos);
  EXPECT_EQ(file_text.find("hunter2"), std::string::npos);
  EXPECT_EQ(trace.Text().find("hunter2"), std::string::npos);
}

TEST_F(SettingsStoreTest, APasswordThatCannotBeProtectedIsNotKeptAtAll) {
  {
    Settings settings;
    SettingsStore store("tambala");
    store.Load(settings);
    settings.tam_pass = kPassword;
    ASSERT_TRUE(store.Save(settings, {}));
  }
  // A folder where the key file belongs: no key can be read or made.
  std::filesystem::remove(root_ + "/tambala/password.key");
  // The key file has to be removed first, because a directory cannot be created over an existing
  // file.
  std::filesystem::create_directories(root_ + "/tambala/password.key");
  platform::TraceCapture trace;
  Settings settings;
  SettingsStore store("tambala");
  store.Load(settings);
  settings.tam_pass = kPassword;
  // The save as a whole still succeeds: failing to protect the password costs only the password.
  // The copy protected by the first save must go as well.
  ASSERT_TRUE(store.Save(settings, {}));
  EXPECT_FALSE(StoredValue(Stored(), "TAMPASS")) << "neither plain text nor a stale protected copy";
  EXPECT_EQ(ReadText(store.FilePath()).find(kPassword), std::string::npos);
  EXPECT_TRUE(trace.Contains("not kept"));
  EXPECT_EQ(trace.Text().find(kPassword), std::string::npos);
}

TEST_F(SettingsStoreTest, LastMusicIsWrittenOnlyForASongOfOurOwnFormat) {
  Prepare([](RegistryKey& key) { key.WriteString("LASTMUSIC", "/songs/old.tam"); });
  for (int run = 0; run < 2; ++run) {  // no song, then a Be-Music Script song: the caller passes none
    Settings settings;
    SettingsStore store("tambala");
    store.Load(settings);
    // With no path given, the stored one is left alone instead of being cleared, so the older song
    // is still remembered after both runs.
    ASSERT_TRUE(store.Save(settings, {100, std::nullopt, std::nullopt}));
    EXPECT_EQ(LoadFresh().last_music, "/songs/old.tam");
  }
  Settings settings;
  SettingsStore store("tambala");
  store.Load(settings);
  ASSERT_TRUE(store.Save(settings, {100, std::nullopt, std::string("/songs/new.tam")}));
  EXPECT_EQ(LoadFresh().last_music, "/songs/new.tam");
}

TEST_F(SettingsStoreTest, PortGuidKeepsItsStoredValueWithoutAPortToSave) {
  Prepare([](RegistryKey& key) { key.WriteDword("PORTGUID", 3); });
  Settings settings;
  SettingsStore store("tambala");
  store.Load(settings);
  // An empty port means there is nothing to save, so the stored 3 stays. This differs from port 0,
  // which would be written.
  ASSERT_TRUE(store.Save(settings, {100, std::nullopt, std::nullopt}));
  EXPECT_EQ(LoadFresh().port_guid, 3);
}

TEST_F(SettingsStoreTest, ADamagedFileLoadsWhatItCan) {
  std::filesystem::create_directories(root_ + "/tambala");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before it is loaded. The damage covers a number in words, a line of invalid bytes, a text
  // without its closing quote and a last line without a line break. Only DO and VOLUME fall back
  // to their defaults.
  std::ofstream(root_ + "/tambala/settings", std::ios::binary)
      << "USERID string \"KIM\"\n"
         "DO dword sixty\n"
         "RE dword 90\n"
         "\xFF\xFE garbage line\n"
         "SPEED dword 7\n"
         "VOLUME string \"50\n"
         "MASCOT dword 3";
  const Settings loaded = LoadFresh();
  const Settings defaults;
  EXPECT_EQ(loaded.user_id, "KIM");
  EXPECT_EQ(loaded.lane_keys[0], defaults.lane_keys[0]);
  EXPECT_EQ(loaded.lane_keys[1], 90u);
  EXPECT_EQ(loaded.speed, 7);
  EXPECT_EQ(loaded.volume, 100);
  EXPECT_EQ(loaded.mascot, 3);
}

TEST_F(SettingsStoreTest, EachControllersLanesAreAValueOfTheirOwnAndTheOnesNoLongerKeptGo) {
  Settings saved;
  platform::LaneControls pad = platform::DefaultLaneControls(platform::ControllerKind::kGamepad);
  // Changes one lane from the default, so the checks below can tell a stored layout from one
  // filled in with defaults.
  pad[0] = {platform::ControlKind::kPadButton, 0};  // A
  StoreControllerLanes(saved, "Test Pad", pad);
  StoreControllerLanes(saved, "Seven Keys", platform::DefaultLaneControls(platform::ControllerKind::kJoystick));
  StoreControllerLanes(saved, "Old Stick", platform::DefaultLaneControls(platform::ControllerKind::kJoystick));
  {
    Settings ignored;
    SettingsStore store("tambala");
    store.Load(ignored);
    ASSERT_TRUE(store.Save(saved, {}));
  }
  const auto stored = Stored();
  ASSERT_NE(StoredValue(stored, "CONTROLLER1"), nullptr);
  // Refers to bytes inside stored, which therefore has to live as long as this reference. The text
  // is the device name, an equals sign and seven control names in lane order, with the changed
  // lane 0 first.
  const auto& first = StoredValue(stored, "CONTROLLER1")->bytes;
  EXPECT_EQ(std::string(first.begin(), first.end()), "Test Pad=a dpup dpright leftshoulder x y b");
  ASSERT_NE(StoredValue(stored, "CONTROLLER3"), nullptr);
  Settings loaded = LoadFresh();
  ASSERT_EQ(loaded.controller_lanes.size(), 3u);
  EXPECT_EQ(loaded.controller_lanes[0].device, "Test Pad");
  EXPECT_EQ(loaded.controller_lanes[0].lanes, pad);
  EXPECT_EQ(loaded.controller_lanes[2].device, "Old Stick");

  // A hand-damaged value is left out; a save after fewer devices removes the values beyond them.
  Prepare([](RegistryKey& key) { key.WriteString("CONTROLLER2", "Seven Keys=b1 b2"); });
  platform::TraceCapture trace;
  loaded = LoadFresh();
  EXPECT_TRUE(trace.Contains("CONTROLLER2 is not a controller's lanes"));
  // The list closes up over the rejected value: what was stored as CONTROLLER3 now sits at index
  // 1, so positions in the list do not match stored numbers after damage.
  ASSERT_EQ(loaded.controller_lanes.size(), 2u);
  EXPECT_EQ(loaded.controller_lanes[1].device, "Old Stick");
  loaded.controller_lanes.pop_back();
  {
    Settings ignored;
    SettingsStore store("tambala");
    store.Load(ignored);
    // One device is left, so it is written as CONTROLLER1, and the save must delete both the
    // damaged CONTROLLER2 and the leftover CONTROLLER3. Otherwise "Old Stick" would come back at
    // the next load.
    ASSERT_TRUE(store.Save(loaded, {}));
  }
  EXPECT_NE(StoredValue(Stored(), "CONTROLLER1"), nullptr);
  EXPECT_EQ(StoredValue(Stored(), "CONTROLLER2"), nullptr);
  EXPECT_EQ(StoredValue(Stored(), "CONTROLLER3"), nullptr);
}

TEST_F(SettingsStoreTest, TheTwoEditionsShareNoState) {
  {
    Settings settings;
    SettingsStore store("tambala-easy");
    store.Load(settings);
    settings.user_id = "EASY";
    settings.tam_pass = kPassword;
    ASSERT_TRUE(store.Save(settings, {20, std::nullopt, std::nullopt}));
  }
  // LoadFresh uses the name "tambala", so it must find the defaults although the other edition has
  // just saved in the same configuration root.
  EXPECT_EQ(LoadFresh().user_id, "DEFAULT");
  Settings easy;
  SettingsStore store("tambala-easy");
  EXPECT_TRUE(store.Load(easy));
  EXPECT_EQ(easy.user_id, "EASY");
  EXPECT_EQ(easy.volume, 20);
  EXPECT_EQ(easy.tam_pass, kPassword);
  EXPECT_NE(store.KeyFilePath(), SettingsStore("tambala").KeyFilePath());
}

// Writes the temporary file and stops before the rename, as a crash there would.
bool CrashBeforeRename(const std::string& path, std::span<const uint8_t> bytes, unsigned) {
  // The new bytes go to a neighbouring name and the real file is not touched. Returning false
  // reports the write as failed, which Save has to pass on.
  std::ofstream(path + ".tmp-crash1", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return false;
}

TEST_F(SettingsStoreTest, ACrashWhileSavingKeepsThePreviousSettings) {
  {
    Settings settings;
    SettingsStore store("tambala");
    store.Load(settings);
    settings.user_id = "BEFORE";
    ASSERT_TRUE(store.Save(settings, {60, std::nullopt, std::nullopt}));
  }
  const std::string before = ReadText(root_ + "/tambala/settings");
  {
    Settings settings;
    // The third argument replaces the function that writes the file. The folder before it is
    // spelled out only to reach that argument, and it is again the one from the environment.
    SettingsStore store("tambala", platform::UserConfigRoot(), &CrashBeforeRename);
    ASSERT_TRUE(store.Load(settings));
    settings.user_id = "AFTER";
    EXPECT_FALSE(store.Save(settings, {10, std::nullopt, std::nullopt}));
  }
  // Compares the whole file byte for byte, so a partial update of even one value would show.
  EXPECT_EQ(ReadText(root_ + "/tambala/settings"), before);
  const Settings loaded = LoadFresh();
  EXPECT_EQ(loaded.user_id, "BEFORE");
  EXPECT_EQ(loaded.volume, 60);
}

TEST_F(SettingsStoreTest, AnUnusableFolderKeepsDefaultsAndTheSaveFailsQuietly) {
  // Only the root is made, since opening a file does not create its parent folders. The next line
  // then puts a plain file at the path where the store needs a folder.
  std::filesystem::create_directories(root_);
  std::ofstream(root_ + "/tambala") << "a file where the folder belongs";
  Settings settings;
  settings.speed = 4;
  SettingsStore store("tambala");
  EXPECT_FALSE(store.Load(settings));
  EXPECT_EQ(settings.speed, 10);
  EXPECT_FALSE(store.Save(NonDefaultSettings(), {}));
  // The failed save must not delete or overwrite what stands in its way.
  EXPECT_EQ(ReadText(root_ + "/tambala"), "a file where the folder belongs");
}

}  // namespace
}  // namespace tam

namespace tam {
namespace {

TEST(SynthesizerSettingsTest, AreReadBeforeTheEngineAndRoundTrip) {
  res::TempDirectory root;
  const std::string config = root.Path() + "config";
  {
    // Passes its folder explicitly, because this test has no fixture to redirect the environment
    // and would otherwise touch the real configuration.
    SettingsStore store("tambala", config);
    Settings settings;
    store.Load(settings);
    EXPECT_EQ(settings.reverb, 0) << "off by default";
    settings.soundfont = "/somewhere/My GM.sf2";
    settings.reverb = 1;
    settings.chorus = 1;
    ASSERT_TRUE(store.Save(settings, {}));
  }
  // Needs neither a store nor a Load by the caller, only the program name and the folder. Fields
  // it does not read keep their defaults.
  const Settings early = ReadSynthesizerSettings("tambala", config);
  EXPECT_EQ(early.soundfont, "/somewhere/My GM.sf2");
  EXPECT_EQ(early.reverb, 1);
  EXPECT_EQ(early.chorus, 1);
  EXPECT_EQ(early.volume, 100) << "nothing else is read early";
  EXPECT_EQ(ReadSynthesizerSettings("tambala-easy", config).reverb, 0) << "the editions share nothing";
}

// The window opens before the settings are loaded: the window mode is read on its own.
TEST(WindowedSettingTest, IsReadBeforeTheWindowOpensAndFallsBackToFullScreen) {
  res::TempDirectory root;
  const std::string config = root.Path() + "config";
  EXPECT_EQ(ReadWindowedSetting("tambala", config), 0) << "no settings yet: full screen";
  // The 1 comes first because 0 is also the fallback: only after a stored 1 does reading 0 prove
  // that the new value replaced the old.
  for (const int windowed : {1, 0}) {
    SettingsStore store("tambala", config);
    Settings settings;
    store.Load(settings);
    settings.windowed = windowed;
    ASSERT_TRUE(store.Save(settings, {}));
    EXPECT_EQ(ReadWindowedSetting("tambala", config), windowed);
  }
  {
    platform::RegistryKey key(config);
    // Opens the existing key instead of creating one, which works because the loop above has
    // already saved settings there.
    ASSERT_TRUE(key.OpenKey(config, "tambala"));
    key.WriteDword("WINDOWED", 7);
    ASSERT_TRUE(key.CloseKey());
  }
  // Only 0 and 1 are accepted, so the 7 counts as no setting at all and is not treated as merely
  // non-zero.
  EXPECT_EQ(ReadWindowedSetting("tambala", config), 0) << "out of range: full screen";
  EXPECT_EQ(ReadWindowedSetting("tambala-easy", config), 0) << "the editions share nothing";
}

}  // namespace
}  // namespace tam
