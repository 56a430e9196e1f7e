/*
 * Takes the loading screen through a headless program, from the choice of a song to the stage that
 * follows it. The usual path is to write a song or chart into a temporary directory, hang its
 * entry on app.music and change to STAGE_PRE_GAME. With the soundfont loaded, Enter runs the first
 * load step, and stepped frames do the rest until the state is kWaiting or the stage has given way
 * to the select screen. The entry is borrowed through a raw pointer, so it is set before the stage
 * change and must not be left there once the entry dies.
 */
#include "stages/pre_game_stage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/trace.h"
#include "platform/utf8_text.h"
#include "res/temp_directory.h"
#include "shell/app.h"
#include "song/bms_entry.h"
#include "song/song_entry.h"
#include "song/tam_music.h"
#include "sound/decode_gate.h"
#include "sound/ear_ds.h"
#include "sound/smf_builder.h"
#include "sound/sound_fatal.h"
#include "support/headless_app.h"
#include "support/screen_names.h"
#include "support/held_soundfont.h"
#include "support/short_song.h"
#include "support/sound_files.h"

namespace tam {
namespace {

// The expected widths agree with 400 / length, rounded down and held between 12 and 20: 21 letters
// give 19, 25 give 16 and 33 give 12, while 40 would give 10 and is held at 12. An empty title
// must have a width too, so length 0 is asked as well.
TEST(PreGameStageTest, TitleWidthFollowsTheTitleLength) {
  const struct {
    size_t length;
    int width;
  } cases[] = {{40, 12}, {10, 20}, {25, 16}, {33, 12}, {21, 19}, {1, 20}, {0, 20}};
  for (const auto& c : cases) EXPECT_EQ(PreGameStage::TitleWidth(c.length), c.width) << c.length;
}

// The short test song written into `dir`, as the select screen lists it.
std::unique_ptr<SongEntry> ShortSongIn(const res::TempDirectory& dir) {
  const std::string path = dir.Path() + "short.tam";
  const auto bytes = testing_support::ShortSong();
  // The stream is a temporary, closed and flushed at the end of this statement; the read below
  // would otherwise find an incomplete file.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return ReadSongEntryFromFile(path);
}

// The loading screen of `entry` entered, its score tables in `dir`.
PreGameStage* EnterLoadingScreen(App& app, const res::TempDirectory& dir, SongEntry& entry) {
  // The entry and the score directory have to be in place before ChangeStage, because the load can
  // begin inside Enter. The caller keeps ownership of the entry.
  app.music->song_entry = &entry;
  app.music->Scores().SetDirectory(dir.Path());
  app.ChangeStage(STAGE_PRE_GAME, Fade::kNo);
  return static_cast<PreGameStage*>(app.current_stage);
}

// The loading screen of a song titled `title`, entered and past its fade-in.
PreGameStage* EnterWithTitle(testing_support::HeadlessApp& headless, const res::TempDirectory& dir,
                             const std::string& title, std::unique_ptr<SongEntry>& entry) {
  App& app = headless.app();
  const std::string path = dir.Path() + "titled.tam";
  const auto bytes = testing_support::ShortSong(0, {}, 1000, 768, title);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  entry = ReadSongEntryFromFile(path);
  // A null result stands for two failures, a song file that cannot be read back and a load that
  // does not reach kWaiting within 400 frames, so callers assert on it before using the stage.
  if (!entry) return nullptr;
  app.music->song_entry = entry.get();
  app.ChangeStage(STAGE_PRE_GAME, Fade::kNo);
  auto* stage = static_cast<PreGameStage*>(app.current_stage);
  if (!headless.IterateUntil([&] { return stage->State() == PreGameStage::kWaiting; }, 400)) return nullptr;
  return stage;
}

// Finds the pixels of each text by difference: the page is drawn with both texts, then without the
// title, then without either. What changed between the first two pages is the title, and between
// the last two the genre, whatever the background looks like.
TEST(PreGameStageTest, TheTitleStaysOnItsBoardAndTheGenreOnItsPlate) {
  res::TempDirectory dir;
  testing_support::HeadlessApp headless;
  App& app = headless.app();
  app.music->Scores().SetDirectory(dir.Path());
  const int half = PreGameStage::kTitleBoxWidth / 2;
  // The box is centred on x 320; the few extra pixels at its sides leave room for the shadow,
  // which is allowed outside kTitleBoxWidth.
  const platform::Rect board{320 - half - 2, 180, 320 + half + 3, 262};  // the title and its shadow
  const platform::Rect plate{4, 2, 10 + PreGameStage::kGenreWidth + 3, 40};
  for (const auto& name : testing_support::ScreenNames()) {
    std::unique_ptr<SongEntry> entry;
    PreGameStage* stage = EnterWithTitle(headless, dir, name.text, entry);
    ASSERT_NE(stage, nullptr) << name.what;
    app.music->genre = name.text;
    stage->Draw();
    const platform::Bitmap both = app.display->Snapshot();
    // Both fitted texts are taken while the title and genre are still set, since the lines below
    // clear them one after the other.
    const FittedText title = stage->TitleShown(), genre = stage->GenreShown();
    app.music->title.clear();
    stage->Draw();
    const platform::Bitmap genre_only = app.display->Snapshot();
    app.music->genre.clear();
    stage->Draw();
    const platform::Bitmap neither = app.display->Snapshot();
    const platform::Rect screen{0, 0, 640, 480};
    const testing_support::PageChange title_pixels = testing_support::ChangedPixels(genre_only, both, screen);
    const testing_support::PageChange genre_pixels = testing_support::ChangedPixels(neither, genre_only, screen);
    // Without this a title that was not drawn at all would have no changed pixels to find outside
    // the board.
    EXPECT_GT(title_pixels.count, 0) << name.what;
    EXPECT_TRUE(testing_support::Inside(title_pixels.bounds, board))
        << name.what << " title drawn from x " << title_pixels.bounds.left << " to " << title_pixels.bounds.right
        << ", y " << title_pixels.bounds.top << " to " << title_pixels.bounds.bottom;
    EXPECT_TRUE(testing_support::Inside(genre_pixels.bounds, plate))
        << name.what << " genre drawn from x " << genre_pixels.bounds.left << " to " << genre_pixels.bounds.right;
    EXPECT_LE(stage->TitleFont()->Width(title), PreGameStage::kTitleBoxWidth) << name.what;
    EXPECT_LE(app.large_font->Width(genre), PreGameStage::kGenreWidth) << name.what;
    // The long Latin name is the one case allowed to be shortened; the other names must appear
    // whole, letter for letter.
    if (name.what != std::string("long Latin")) {
      EXPECT_TRUE(title.whole) << name.what << " shown as " << title.text;
      EXPECT_EQ(title.text, name.text);
    }
    if (name.what == std::string("short")) {
      EXPECT_EQ(title.face, 0u) << "a title that fits keeps the face asked for";
      EXPECT_EQ(genre.text, "Short");
    }
    // The entry dies at the end of this round while the program lives on, so the pointer is
    // cleared here. Going to the select screen makes the next round enter the loading screen anew.
    app.music->song_entry = nullptr;
    app.ChangeStage(STAGE_SELECT, Fade::kNo);
  }
}

// Wider cells go with shorter titles, so counting the 50 bytes of the Korean title instead of its
// 20 characters would squeeze it needlessly. The accented title separates characters from code
// points as well: it has 12 bytes and 10 code points, but 8 characters, because each combining
// accent belongs to the letter before it.
TEST(PreGameStageTest, TheTitlesCellsCountCharactersNotBytes) {
  res::TempDirectory dir;
  testing_support::HeadlessApp headless;
  App& app = headless.app();
  app.music->Scores().SetDirectory(dir.Path());
  const struct {
    const char* title;
    size_t characters;
  } cases[] = {
      {"Short", 5},
      {"Blue Alley Walk in the Long Rain", 32},
      {"푸른 골목길을 걷는 긴 여름밤의 노래", 20},  // 50 bytes
      {"夜明けの街を走る長い長い夏の歌です", 17},     // 51 bytes
      {"Cafe\xCC\x81 Ole\xCC\x81", 8},            // accents that join the letter before
  };
  for (const auto& c : cases) {
    std::unique_ptr<SongEntry> entry;
    PreGameStage* stage = EnterWithTitle(headless, dir, c.title, entry);
    ASSERT_NE(stage, nullptr) << c.title;
    EXPECT_EQ(platform::CountCharacters(c.title), c.characters) << c.title;
    // The cell width is the average width of the face's letters.
    const int cell = PreGameStage::TitleWidth(c.characters);
    // Adding 13, half of 26, rounds the average to the nearest pixel: a total width of 324 gives
    // 12, and 325 gives 13.
    const int average = (stage->TitleFont()->TextWidth("abcdefghijklmnopqrstuvwxyz") + 13) / 26;
    // One pixel of difference is accepted, as a face's real letter widths need not average exactly
    // to the cell asked for.
    EXPECT_NEAR(average, cell, 1) << c.title;
    app.music->song_entry = nullptr;
    app.ChangeStage(STAGE_SELECT, Fade::kNo);
  }
}

TEST(PreGameStageTest, LoadsInTwoStepsAndWaitsForAKey) {
  res::TempDirectory dir;
  auto entry = ShortSongIn(dir);
  ASSERT_TRUE(entry);
  // Declared after the directory and the entry, so it is destroyed before them and the program
  // never outlives the song it points to.
  testing_support::HeadlessApp headless;
  App& app = headless.app();
  PreGameStage* stage = EnterLoadingScreen(app, dir, *entry);
  ASSERT_EQ(stage, app.stages[STAGE_PRE_GAME].get());
  EXPECT_EQ(app.music->title, "Short") << "the first step ran in Enter";
  EXPECT_EQ(stage->State(), PreGameStage::kFading);
  EXPECT_EQ(stage->OnKeyDown(0x1C0D), STAGE_STAY) << "keys wait until the song is loaded";
  ASSERT_TRUE(headless.IterateUntil([&] { return stage->State() == PreGameStage::kWaiting; }, 200));
  EXPECT_TRUE(app.sound->MusicLoaded()) << "the second step handed the MIDI file to the engine";
  EXPECT_EQ(stage->StatusText(), "Load Complete. Press Any Key");
  // OnKeyDown answers with a stage and leaves the change to its caller, so the same waiting screen
  // can be asked about one key after another.
  for (uint32_t arrow : {0x4800u, 0x5000u, 0x4B00u, 0x4D00u})
    EXPECT_EQ(stage->OnKeyDown(arrow), STAGE_GAME_SKIN) << "the arrow keys start the skin screen: " << arrow;
  EXPECT_EQ(stage->OnKeyDown(0x1C0D), STAGE_GAME) << "Enter starts the game screen";
  EXPECT_EQ(stage->OnKeyDown(0x1E61), STAGE_GAME);
  EXPECT_EQ(stage->OnKeyDown(0x011B), STAGE_SELECT);
  app.music->song_entry = nullptr;
}

// A practice play's loading screen shows its speed, which F7 and F8 change before the play in
// steps of 5 % from half to full speed; every key that starts it starts the game screen, whose
// board the practice needs.
TEST(PreGameStageTest, APracticePlaysSpeedIsSetOnItsLoadingScreenAndItAlwaysStartsTheGameScreen) {
  res::TempDirectory dir;
  auto entry = ShortSongIn(dir);
  ASSERT_TRUE(entry);
  testing_support::HeadlessApp headless;
  App& app = headless.app();
  // Practice is switched on at 100 % before the stage is entered, so the screen is a practice
  // screen from its first frame.
  app.music->practice = {true, 100, false};
  PreGameStage* stage = EnterLoadingScreen(app, dir, *entry);
  const struct {
    uint32_t key;
    int percent;
  } steps[] = {{0x4100, 95}, {0x4100, 90}, {0x4200, 95}};
  // These keys are sent before the load has reached kWaiting: the speed can be changed while other
  // keys still have to wait. The stage answers STAGE_STAY, and the new speed shows in app.music,
  // going 100, 95, 90 and back to 95.
  for (const auto& step : steps) {
    EXPECT_EQ(stage->OnKeyDown(step.key), STAGE_STAY);
    EXPECT_EQ(app.music->practice.speed_percent, step.percent);
  }
  // From 95 the ninth press reaches 50; without the lower limit the eleven presses would end at
  // 40.
  for (int i = 0; i < 11; ++i) stage->OnKeyDown(0x4100);
  EXPECT_EQ(app.music->practice.speed_percent, 50);
  ASSERT_TRUE(headless.IterateUntil([&] { return stage->State() == PreGameStage::kWaiting; }, 200));
  // The first check ties the screen to PracticeLine, the second pins the wording itself, which a
  // change to PracticeLine alone would otherwise carry along unnoticed.
  EXPECT_EQ(stage->PracticeTextShown(), PreGameStage::PracticeLine(50));
  EXPECT_EQ(stage->PracticeTextShown(), "PRACTICE  50 %   F7 / F8: SPEED");
  for (uint32_t arrow : {0x4800u, 0x5000u, 0x4B00u, 0x4D00u}) EXPECT_EQ(stage->OnKeyDown(arrow), STAGE_GAME) << arrow;
  EXPECT_EQ(stage->OnKeyDown(0x1C0D), STAGE_GAME);
  app.music->practice = {};
  app.music->song_entry = nullptr;
}

TEST(PreGameStageTest, ASongStartedBeforeTheSoundfontIsLoadedWaitsOnAMovingScreen) {
  res::TempDirectory dir;
  auto entry = ShortSongIn(dir);
  ASSERT_TRUE(entry);
  testing_support::HeadlessApp headless;
  App& app = headless.app();
  // Holds the soundfont back before the loading screen is entered, so that Enter already finds it
  // not loaded and leaves the song unread.
  testing_support::HeldSoundFont held(*app.sound, app.clock);
  PreGameStage* stage = EnterLoadingScreen(app, dir, *entry);
  ASSERT_EQ(stage, app.stages[STAGE_PRE_GAME].get());
  // Two seconds of frames: the dots count the quarter seconds; the song is not read yet and
  // keys wait.
  std::set<std::string> shown;
  for (int frame = 0; frame < 120; ++frame) {
    headless.Iterate();
    shown.insert(stage->StatusText());
  }
  // Comparing whole sets checks two things: each of the three dot counts was shown, and no other
  // text was, such as a message that the load is complete.
  EXPECT_EQ(shown, (std::set<std::string>{"Now Loading. Please wait.", "Now Loading. Please wait..",
                                          "Now Loading. Please wait..."}));
  EXPECT_NE(app.music->title, "Short");
  EXPECT_FALSE(app.sound->MusicLoaded());
  EXPECT_EQ(stage->OnKeyDown(0x1C0D), STAGE_STAY);
  // Once the soundfont is there, the song loads as it always does.
  held.Release();
  ASSERT_TRUE(headless.IterateUntil(
      [&] {
        // Stepped frames can pass much faster than real time, so a short real sleep lets work on
        // other threads get on. With up to 5000 checks this waits for about ten seconds before
        // giving up.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return stage->State() == PreGameStage::kWaiting;
      },
      5000));
  EXPECT_EQ(app.music->title, "Short");
  EXPECT_TRUE(app.sound->MusicLoaded());
  EXPECT_EQ(stage->StatusText(), "Load Complete. Press Any Key");
  EXPECT_EQ(stage->OnKeyDown(0x1C0D), STAGE_GAME);
  app.music->song_entry = nullptr;
}

// The fatal handler is a plain function without a context argument, so this pointer is its way to
// the vector of the running fixture. It is null when no fixture is alive, and RecordFatal then
// drops the text.
std::vector<std::string>* g_fatal_texts = nullptr;
void RecordFatal(const char* text) {
  if (g_fatal_texts) g_fatal_texts->push_back(text);
}

// Opening the file this way empties it first, so the bytes replace the old content completely,
// even when they are fewer.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The real program on the loading stage with one song, whose file `damage` may change after the
// song was scanned; the fatal texts that would have ended the program are recorded instead.
class RefusedSongTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the program already exists when the handler is
  // installed, and the vector is ready before its address is given out.
  RefusedSongTest() {
    g_fatal_texts = &fatal_texts_;
    SetSoundFatalHandler(&RecordFatal);
  }
  // Runs before the members are destroyed: the handler is taken out first and the pointer cleared
  // next, so neither can reach fatal_texts_ once it is gone.
  ~RefusedSongTest() override {
    SetSoundFatalHandler(nullptr);
    g_fatal_texts = nullptr;
  }
  // Chooses the song at `path` as the select screen does, then runs the loading stage until it
  // leaves it (or 300 frames).
  void ChooseAndLoad(SongEntry& entry) {
    App& app = headless_.app();
    app.music->song_kind = SongKind::kTam;
    app.music->song_entry = &entry;
    app.ChangeStage(STAGE_PRE_GAME, Fade::kNo);
    // The result is not checked here: a song that stays on the loading screen uses up the frames,
    // and the test sees it by comparing current_stage.
    headless_.IterateUntil([&] { return app.current_stage != app.stages[STAGE_PRE_GAME].get(); }, 300);
  }

  std::vector<std::string> fatal_texts_;
  res::TempDirectory dir_;
  testing_support::HeadlessApp headless_;
};

TEST_F(RefusedSongTest, ASongThatCannotBeLoadedAfterTheScanGoesBackToTheSelectScreenWithItsFault) {
  // The MIDI member of a good song, and what becomes of the file between the scan and the
  // choice.
  const std::vector<uint8_t> good = testing_support::ShortSong();
  // A standard MIDI file header: the tag and a big-endian length of 6. The cases below append
  // those six bytes as format, track count and division, so 0, 7, 0, 1, 3, 0 means format 7, one
  // track and 768 ticks per quarter note.
  const std::vector<uint8_t> midi_head = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  // Wraps the changed music in an otherwise ordinary song file, so the fault lies in the music
  // member and not in the file around it.
  auto with_midi = [](const std::vector<uint8_t>& midi) { return testing_support::ShortSong(0, midi); };
  struct Case {
    // Used in failure messages, but also compared below to choose the chmod branch: under another
    // name the unreadable case would be written as an empty file instead.
    const char* what;
    std::optional<std::vector<uint8_t>> after;  // none: the file is removed
    const char* fault;
  };
  const std::vector<Case> cases = {
      {"removed", std::nullopt, "the song file cannot be opened"},
      {"unreadable", std::vector<uint8_t>{}, "the song file cannot be opened"},
      {"replaced by noise", std::vector<uint8_t>(50 * 1024, 0xA5), "the song file cannot be opened"},
      {"music member cut short", with_midi({'M', 'T', 'h', 'd'}), "its music cannot be played (the file ends inside the header)"},
      {"music member of another format", with_midi(test::Cat({midi_head, {0, 7, 0, 1, 3, 0}})), "its music cannot be played (format 7)"},
      {"music member without tracks", with_midi(test::Cat({midi_head, {0, 0, 0, 1, 3, 0}})), "its music cannot be played (no track)"},
  };
  App& app = headless_.app();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_.Path() + "song.tam";
    WriteBytes(path, good);
    // Scanned while the file is still good; the damage comes afterwards, so the load has to find
    // the fault by itself.
    auto entry = ReadSongEntryFromFile(path);
    ASSERT_TRUE(entry) << "the scan lists the song";
    if (!c.after) {
      std::remove(path.c_str());
    } else if (std::string(c.what) == "unreadable") {
      chmod(path.c_str(), 0);
      // The round is skipped just where the file stays readable in spite of its mode, so the next
      // round can still write to it.
      if (access(path.c_str(), R_OK) == 0) continue;  // root reads everything: nothing to show
    } else {
      WriteBytes(path, *c.after);
    }
    platform::TraceCapture trace;
    ChooseAndLoad(*entry);
    EXPECT_EQ(app.current_stage, app.stages[STAGE_SELECT].get()) << "back on the select screen";
    EXPECT_EQ(entry->fault, c.fault) << "shown on the song's entry there";
    EXPECT_TRUE(trace.Contains("Cannot play " + path + ": " + c.fault + "\n")) << trace.Text();
    // The streamed message is evaluated when the check fails, which means the vector has a first
    // element by then.
    EXPECT_TRUE(fatal_texts_.empty()) << fatal_texts_.front();
    EXPECT_FALSE(app.sound->MusicLoaded()) << "no music of the refused song";
    fatal_texts_.clear();
    app.music->song_entry = nullptr;
    // Gives the unreadable file its permissions back, as the next round could not write it
    // otherwise. After the removed case there is no file, and the call fails without effect.
    chmod(path.c_str(), 0600);
  }

  // The program goes on: a good song loads and its fault is gone once it can be played.
  const std::string path = dir_.Path() + "song.tam";
  WriteBytes(path, good);
  auto entry = ReadSongEntryFromFile(path);
  ASSERT_TRUE(entry);
  // Planted by hand, so that the empty fault checked below shows the successful load clearing it
  // and not merely leaving it alone.
  entry->fault = "an earlier fault";
  app.music->song_entry = entry.get();
  // ChooseAndLoad is not used here because it runs until the stage is left, while a good song
  // stays on the loading screen waiting for a key.
  app.ChangeStage(STAGE_PRE_GAME, Fade::kNo);
  auto* stage = static_cast<PreGameStage*>(app.current_stage);
  ASSERT_TRUE(headless_.IterateUntil([&] { return stage->State() == PreGameStage::kWaiting; }, 300));
  EXPECT_TRUE(app.sound->MusicLoaded());
  EXPECT_EQ(entry->fault, "");
  app.ChangeStage(STAGE_SELECT, Fade::kNo);
  app.music->song_entry = nullptr;
}

// A chart with `count` background key sounds of 0.1 s, named 1.wav.. in `dir`.
std::string WriteChart(const std::string& dir, int count) {
  const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string body = "#TITLE Loading Test\n#GENRE Test Genre\n#ARTIST Someone\n";
  for (int d = 1; d <= count; ++d) {
    // Sound numbers are two base 36 digits: 40 is 1 * 36 + 4 and becomes 14, and 300 is 8 * 36 +
    // 12 and becomes 8C. Two digits reach up to 1295.
    const std::string number{digits[d / 36], digits[d % 36]};
    body += "#WAV" + number + " " + std::to_string(d) + ".wav\n";
    char line[32];
    // Puts each sound in a measure of its own on channel 01, the background channel; for 40 the
    // line is #04001:14. The measure has three digits, which limits count to 999.
    std::snprintf(line, sizeof line, "#%03d01:%s\n", d, number.c_str());
    body += line;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(testing_support::WriteSoundFile(dir + std::to_string(d) + ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                                2, 44100, testing_support::Tone(2, 44100, 4410)));
  }
  std::ofstream(dir + "chart.bme") << body;
  return dir + "chart.bme";
}

// Loads charts instead of song files: Choose sets the kind to kBms and supplies a BmsEntry that
// has nothing but its path filled in by the test.
class ScriptSongLoadingTest : public ::testing::Test {
 protected:
  void Choose(const std::string& path) {
    entry_.path = path;
    App& app = headless_.app();
    app.music->song_kind = SongKind::kBms;
    app.music->bms_entry = &entry_;
    app.ChangeStage(STAGE_PRE_GAME, Fade::kNo);
  }
  // entry_ is declared last and so destroyed first, before the program; the pointer to it has to
  // be cleared while both still exist.
  ~ScriptSongLoadingTest() override {
    App& app = headless_.app();
    app.music->bms_entry = nullptr;
    app.music->song_kind = SongKind::kTam;
  }
  res::TempDirectory dir_;
  DecodeGate gate_;  // outlives the program's key sounds, which may hold it
  testing_support::HeadlessApp headless_;
  BmsEntry entry_;
};

TEST_F(ScriptSongLoadingTest, TheChartsTextsShowAtOnceAndItsKeySoundsLoadWhileTheScreenMoves) {
  App& app = headless_.app();
  app.ChangeStage(STAGE_SELECT, Fade::kNo);
  const int buffers_before = app.sound->GetMixer()->BufferCount();  // on the select screen
  Choose(WriteChart(dir_.Path(), 40));
  auto* stage = static_cast<PreGameStage*>(app.current_stage);
  ASSERT_EQ(stage, app.stages[STAGE_PRE_GAME].get());
  EXPECT_EQ(app.music->title, "Loading Test") << "the first step ran in Enter";
  EXPECT_EQ(app.music->genre, "Test Genre");
  EXPECT_EQ(app.music->artist, "Someone");
  EXPECT_EQ(stage->StatusText(), "Now Loading. Please wait...");
  std::vector<std::string> texts;
  ASSERT_TRUE(headless_.IterateUntil(
      [&] {
        // A text is recorded when it differs from the last one, and before the state is tested, so
        // the last element is the text shown in kWaiting.
        if (texts.empty() || texts.back() != stage->StatusText()) texts.push_back(stage->StatusText());
        return stage->State() == PreGameStage::kWaiting;
      },
      3000));
  EXPECT_EQ(texts.back(), "Load Complete. Press Any Key");
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Loading key sounds 40 / 40"), texts.end())
      << "the status text counts the key sounds";
  EXPECT_EQ(app.music->key_sounds.LoadedCount(), 40);
  EXPECT_EQ(app.music->mix_mode, 1);
  EXPECT_TRUE(app.music->key_sounds.Play(40));
  // Going back to the select screen gives the key sounds back.
  app.ChangeStage(stage->OnKeyDown(0x011B), Fade::kNo);
  EXPECT_EQ(app.music->key_sounds.At(1), nullptr);
  EXPECT_EQ(app.sound->GetMixer()->BufferCount(), buffers_before);
}

TEST_F(ScriptSongLoadingTest, EscWhileKeySoundsLoadGoesBackAndStopsTheWorkers) {
  App& app = headless_.app();
  app.ChangeStage(STAGE_SELECT, Fade::kNo);
  const int buffers_before = app.sound->GetMixer()->BufferCount();  // on the select screen
  // The workers decode five of the 300 key sounds and wait there: the load stays under way.
  app.music->key_sounds.SetDecodeGate(&gate_);
  gate_.Let(5);
  Choose(WriteChart(dir_.Path(), 300));
  auto* stage = static_cast<PreGameStage*>(app.current_stage);
  ASSERT_TRUE(headless_.IterateUntil([&] { return app.music->key_sounds.Done() == 5; }, 3000));
  EXPECT_TRUE(app.music->key_sounds.Loading());
  EXPECT_NE(app.music->key_sounds.At(1), nullptr) << "the first key sound is loaded";
  EXPECT_EQ(stage->OnKeyDown(0x1C0D), STAGE_STAY) << "other keys wait for the load";
  // Sent as an input event and not by calling OnKeyDown, so that the whole way from the key to the
  // stage change is run, within a single frame.
  headless_.PushKey("Escape", true);
  headless_.Iterate();
  EXPECT_EQ(app.current_stage, app.stages[STAGE_SELECT].get());
  EXPECT_FALSE(app.music->key_sounds.Loading());
  EXPECT_EQ(app.music->key_sounds.At(1), nullptr);
  EXPECT_EQ(app.sound->GetMixer()->BufferCount(), buffers_before);
  EXPECT_EQ(gate_.Started(), 5) << "the waiting workers stopped without decoding another";
  app.music->key_sounds.SetDecodeGate(nullptr);
}

TEST_F(ScriptSongLoadingTest, AChartThatCannotBeReadGoesBackToTheSelectScreen) {
  App& app = headless_.app();
  // Capturing starts before Choose, because the message may already be written while the stage is
  // being entered.
  platform::TraceCapture trace;
  Choose(dir_.Path() + "gone.bms");
  headless_.IterateUntil([&] { return app.current_stage != app.stages[STAGE_PRE_GAME].get(); }, 300);
  EXPECT_EQ(app.current_stage, app.stages[STAGE_SELECT].get());
  EXPECT_TRUE(trace.Contains("Cannot play " + dir_.Path() + "gone.bms: the chart cannot be opened\n")) << trace.Text();
}

TEST_F(ScriptSongLoadingTest, OnceLoadedAKeyOrAClickStartsTheChartsPlayScreen) {
  App& app = headless_.app();
  Choose(WriteChart(dir_.Path(), 3));
  auto* stage = static_cast<PreGameStage*>(app.current_stage);
  ASSERT_TRUE(headless_.IterateUntil([&] { return stage->State() == PreGameStage::kWaiting; }, 3000));
  // An arrow key is among them: for a chart it starts the play screen, where for an ordinary song
  // it opens the skin screen.
  for (uint32_t key : {0x1C0DU, 0x4B00U, 0x1E61U}) EXPECT_EQ(stage->OnKeyDown(key), STAGE_GAME_BMX) << key;
  EXPECT_EQ(stage->OnMouseDown(platform::InputEvent{}), STAGE_GAME_BMX);
  app.ChangeStage(stage->OnKeyDown(0x1C0D), Fade::kNo);
  EXPECT_EQ(app.current_stage, app.stages[STAGE_GAME_BMX].get());
  // Leaving the loading screen for the play screen must not release the key sounds, unlike leaving
  // it for the select screen; from here on the play screen has to give them back.
  EXPECT_EQ(app.music->key_sounds.LoadedCount(), 3) << "the key sounds stay loaded for the play";
  app.ChangeStage(STAGE_SELECT, Fade::kNo);
  EXPECT_EQ(app.music->key_sounds.LoadedCount(), 0) << "the play screen gives them back";
}

}  // namespace
}  // namespace tam
