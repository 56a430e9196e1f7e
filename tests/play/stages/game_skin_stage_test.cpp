#include "play/stages/game_skin_stage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/bmp_file.h"
#include "play/skin_pictures.h"
#include "res/file_paths.h"
#include "res/temp_directory.h"
#include "shell/app.h"
#include "song/song_entry.h"
#include "song/tam_format.h"
#include "song/tam_music.h"
#include "sound/ear_ds.h"
#include "sound/smf_builder.h"
#include "stages/pre_game_stage.h"
#include "support/headless_app.h"
#include "support/short_song.h"

namespace tam {
namespace {

// Two different indices, so a pixel on the page tells which of the two pictures drew it.
constexpr uint8_t kNoteIndex = 77;
constexpr uint8_t kHoldIndex = 88;
constexpr int kSpeed = 10;

// A 24 x h picture of one palette index, with a palette whose entry `index` is a clear colour.
platform::Bitmap Solid(int width, int height, uint8_t index) {
  platform::Bitmap picture(width, height, index);
  // Both colours are set whichever index fills the picture, so note.bmp and lnote.bmp carry the
  // same palette.
  picture.palette[kNoteIndex].red = 250;
  picture.palette[kHoldIndex].blue = 250;
  return picture;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // caller reads it back.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A song whose played part has a plain note and a hold note of each of the 16 lane codes, all
// within the first 438 pixels of the skin field at speed 10.
std::vector<uint8_t> SixteenColourSong() {
  TamInfo info;
  info.has_header = true;
  info.title = "Colours";
  info.length_ms = 2000;
  info.level = 1;
  std::vector<TamTrackBlock> tracks(kTrackSlots);
  for (int code = 0; code < 16; ++code) {
    SongEvent e;
    e.status = 0x90;
    e.note = static_cast<uint8_t>(60 + code);
    e.velocity = 100;
    e.player_note = 1;
    // Codes from 7 up reuse the lanes from 0. Codes 0 and 7 share lane 0 but start 420 ticks
    // apart, which is 42 pixels at speed 10, so their 5-pixel pictures do not overlap.
    e.lane = static_cast<int16_t>(code % 7);
    e.lane_code = static_cast<int16_t>(code);
    e.start = 600u + 60u * static_cast<uint32_t>(code);
    e.length = 100;
    tracks[0].events.push_back(e);
  }
  for (int code = 0; code < 16; ++code) {
    // This has to be a copy: the push_back below may reallocate the vector, which would leave a
    // reference dangling.
    SongEvent e = tracks[0].events[static_cast<size_t>(code)];
    // Holds start at 2200 to 3700 and the last one ends at 3900, clear of the plain notes, the
    // last of which ends at 1600.
    e.start = 2200u + 100u * static_cast<uint32_t>(code);
    e.length = 200;
    e.hold = 1;
    tracks[0].events.push_back(e);
  }
  tracks[kMixSlot].events = tracks[0].events;
  // The arrangement has no notes of its own, only a program change on channel 0 and an end at tick
  // 4608, after the last hold's end at 3900.
  const std::vector<uint8_t> arrangement =
      test::SmfBuilder().Header(0, 1, 768).Track(test::Cat({test::Event(0, {0xC0, 0}), test::EndOfTrack(768 * 6)})).bytes();
  return BuildTamFile(info, tracks, arrangement);
}

class GameSkinStageTest : public ::testing::Test {
 protected:
  // Loads the song as the loading stage does and starts the skin screen.
  void Start(const std::vector<uint8_t>& bytes) {
    const std::string path = dir_.Path() + "song.tam";
    WriteFile(path, bytes);
    App& app = headless_.app();
    entry_ = ReadSongEntryFromFile(path);
    ASSERT_TRUE(entry_);
    entry_->chosen_part = 0;
    app.music->song_entry = entry_.get();
    ASSERT_TRUE(app.music->LoadSong());
    app.music->OpenSongMidi();
    // The tests turn ticks into pixels by dividing by kSpeed, so the setting must have the same
    // value.
    app.settings.speed = kSpeed;
    app.ChangeStage(STAGE_GAME_SKIN, Fade::kNo);
    // The cast checks nothing itself; the assertion after it confirms that the current stage is
    // the one in the skin slot.
    skin_ = static_cast<GameSkinStage*>(app.current_stage);
    ASSERT_EQ(app.current_stage, app.stages[STAGE_GAME_SKIN].get());
  }
  // The player's own skin folder of this run, holding only the two plain pictures.
  std::string MakePlainSkin() {
    const std::string folder = headless_.app().user_data_dir + "skin/";
    // EXPECT is used here because the ASSERT macros return without a value and do not compile in a
    // function that returns a string.
    EXPECT_TRUE(res::MakeDirectories(folder));
    EXPECT_TRUE(platform::WriteBmpFile(folder + "note.bmp", Solid(24, 5, kNoteIndex)));
    EXPECT_TRUE(platform::WriteBmpFile(folder + "lnote.bmp", Solid(24, 440, kHoldIndex)));
    return folder;
  }

  // Points the program at a program directory whose skin folder is empty (its other entries
  // lead to the build's own), so that the pictures of the player's folder are all there is.
  void EmptyProgramSkin() {
    namespace fs = std::filesystem;
    const std::string program = dir_.Path() + "program/";
    ASSERT_TRUE(res::MakeDirectories(program + "skin/"));
    for (const fs::directory_entry& entry : fs::directory_iterator(TAMBALA_DATA_DIR))
      if (entry.path().filename() != "skin") fs::create_symlink(entry.path(), program + entry.path().filename().string());
    headless_.app().program_dir = program;
  }

  res::TempDirectory dir_;
  std::unique_ptr<SongEntry> entry_;  // outlives the program, which names it until shutdown
  testing_support::HeadlessApp headless_;
  GameSkinStage* skin_ = nullptr;
};

TEST_F(GameSkinStageTest, ASkinOfTheTwoPlainPicturesDrawsAllSixteenColoursWithThem) {
  const std::string folder = MakePlainSkin();
  EmptyProgramSkin();
  Start(SixteenColourSong());
  App& app = headless_.app();
  EXPECT_EQ(skin_->SkinFoldersInUse(), (std::vector<std::string>{folder, app.program_dir + "skin/"}))
      << "the player's own skin folder comes first";
  headless_.Iterate();
  // The song starts on the next whole beat after the stage's start and its lead-in: a frame
  // within 450 ticks of it shows every hold note's end on the field.
  ASSERT_TRUE(headless_.IterateUntil([&] { return app.music->song_clock > -450; }, 60 + 60 * 3));
  ASSERT_EQ(app.current_stage, skin_);
  const platform::Surface& shown = app.display->FrontPage();
  const int32_t clock = app.music->song_clock;
  for (const SongEvent& e : app.music->human_track->events) {
    SCOPED_TRACE(testing::Message() << "lane code " << e.lane_code << (e.hold ? " hold" : " note"));
    const int d = (static_cast<int>(e.start) - clock) / kSpeed;
    ASSERT_GT(d, 10);
    const int x = LaneX(e.lane) + 12;
    if (e.hold) {
      const int end = (static_cast<int>(e.start + e.length) - clock) / kSpeed;
      ASSERT_LT(end, 438);
      EXPECT_EQ(shown.At(x, 438 - (d + end) / 2), kHoldIndex) << "the body between its end and its head";
      EXPECT_NE(shown.At(x, 438 - d + 1), kHoldIndex) << "nothing below its head";
    } else {
      EXPECT_EQ(shown.At(x, 432 - d + 2), kNoteIndex) << "a note at y = 432 - d";
    }
  }

  // Without a background the page is blank around the notes: nothing they drew before stays.
  for (int frame = 0; frame < 20; ++frame) headless_.Iterate();
  const platform::Surface& later = app.display->FrontPage();
  int note_pixels = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) note_pixels += later.At(x, y) == kNoteIndex;
  EXPECT_LE(note_pixels, 16 * 24 * 5) << "notes leave trails";
  EXPECT_GT(note_pixels, 0);
  EXPECT_EQ(app.display->GetPalette()[kNoteIndex].red, 250) << "once faded in, note.bmp's colours are the screen's";
}

TEST_F(GameSkinStageTest, APlayersFolderOfSomePicturesTakesEveryOtherFromTheProgramsSkin) {
  // The player's folder holds only a background: the notes and hold bodies are the program's.
  App& app = headless_.app();
  const std::string folder = app.user_data_dir + "skin/";
  ASSERT_TRUE(res::MakeDirectories(folder));
  constexpr uint8_t kBackgroundIndex = 5;
  ASSERT_TRUE(platform::WriteBmpFile(folder + "bggame.bmp", Solid(640, 480, kBackgroundIndex)));
  Start(SixteenColourSong());
  headless_.Iterate();
  // As above: past the next whole beat and the lead-in, every hold note's end is on the field.
  ASSERT_TRUE(headless_.IterateUntil([&] { return app.music->song_clock > -450; }, 60 + 60 * 3));
  ASSERT_EQ(app.current_stage, skin_);
  const platform::Surface& shown = app.display->FrontPage();
  EXPECT_EQ(shown.At(5, 5), kBackgroundIndex) << "the player's own background";
  const int32_t clock = app.music->song_clock;
  for (const SongEvent& e : app.music->human_track->events) {
    SCOPED_TRACE(testing::Message() << "lane code " << e.lane_code << (e.hold ? " hold" : " note"));
    char name[32];
    std::snprintf(name, sizeof name, e.hold ? "lnote%02d.bmp" : "note%02d.bmp", int{e.lane_code});
    const auto picture = platform::ReadBmpFile(app.program_dir + "skin/" + name);
    ASSERT_TRUE(picture);
    const uint8_t middle = picture->At(12, 2);  // every row of a default note picture is alike
    ASSERT_NE(middle, kBackgroundIndex);
    const int d = (static_cast<int>(e.start) - clock) / kSpeed;
    const int x = LaneX(e.lane) + 12;
    if (e.hold) {
      const int end = (static_cast<int>(e.start + e.length) - clock) / kSpeed;
      EXPECT_EQ(shown.At(x, 438 - (d + end) / 2), middle) << "the program's hold body";
    } else {
      EXPECT_EQ(shown.At(x, 432 - d + 2), middle) << "the program's note";
    }
  }
}

TEST_F(GameSkinStageTest, WithoutBackgroundBeamsOrNumberedPicturesTheSongPlaysToItsEnd) {
  MakePlainSkin();
  EmptyProgramSkin();
  App& app = headless_.app();
  app.autoplay = true;  // every note is pressed, so the (missing) beams are asked for
  Start(SixteenColourSong());
  ASSERT_TRUE(headless_.IterateUntil([&] { return app.current_stage != skin_; }, 1000));
  EXPECT_EQ(app.current_stage, app.stages[STAGE_POST].get()) << "a part played alone ends on its result screen";
  const SongTrack& track = *app.music->human_track;
  // Every press and every release of a hold note is judged: 16 notes and 16 holds twice.
  EXPECT_EQ(track.hit_count + track.good_count, 48);
  EXPECT_EQ(track.fault_count + track.miss_count, 0);
}

// The skin screen's field is taller, so a first note due at once waits for a fall of 438 pixels
// (at speed 10 that is 4380 ticks, more than the two seconds' 3072): it comes in from the top,
// is pressed on time and the song ends its lead-in after three seconds past its length.
TEST_F(GameSkinStageTest, AFirstNoteDueAtOnceFallsTheWholeTallerFieldFirst) {
  MakePlainSkin();
  App& app = headless_.app();
  app.autoplay = true;
  Start(testing_support::ShortSong(0, {}, 1000, 0));
  const uint64_t entered = headless_.clock().NowMicros();
  EXPECT_EQ(skin_->SongLeadIn().ticks, 438 * kSpeed);
  headless_.Iterate();
  EXPECT_LE(app.music->song_clock, -438 * kSpeed + 60);
  const platform::Surface& shown = app.display->FrontPage();
  int note_pixels = 0;
  for (int y = 0; y < 438; ++y)
    for (int x = 0; x < 640; ++x) note_pixels += shown.At(x, y) == kNoteIndex;
  EXPECT_LE(note_pixels, 4 * 24) << "no note below the field's top rows yet";
  const SongTrack& track = *app.music->human_track;
  ASSERT_TRUE(headless_.IterateUntil([&] { return track.events.front().judged != 0; }, 60 * 5));
  EXPECT_GE((headless_.clock().NowMicros() - entered) / 1e6, 2.0);
  EXPECT_EQ(track.hit_count, 1);
  ASSERT_TRUE(headless_.IterateUntil([&] { return app.current_stage != skin_; }, 60 * 10));
  EXPECT_NEAR((headless_.clock().NowMicros() - entered) / 1e6, skin_->SongLeadIn().micros / 1e6 + 4.0, 0.3);
}

TEST_F(GameSkinStageTest, KeysAndFocusOfTheSkinScreen) {
  Start(testing_support::ShortSong());
  App& app = headless_.app();
  CTamMusic& music = *app.music;
  EXPECT_EQ(skin_->SkinFoldersInUse(), std::vector<std::string>{app.program_dir + "skin/"})
      << "without a skin of the player's own";
  for (uint32_t nothing : {0x3B00u, 0x3F00u, 0x4000u, 0x5800u})
    EXPECT_EQ(skin_->OnKeyDown(nothing), STAGE_STAY) << "F1, F5, F6 and F12 do nothing: " << nothing;
  EXPECT_TRUE(skin_->JudgementDisplay());
  EXPECT_TRUE(skin_->LevelBars());
  EXPECT_EQ(skin_->OnActivate(1), STAGE_STAY) << "losing the focus does not end the song";
  EXPECT_EQ(skin_->OnKeyDown(0x4F00), STAGE_SELECT);
  EXPECT_EQ(skin_->OnKeyDown(0x011B), STAGE_SELECT) << "a part play goes back to the select screen";
  music.mix_mode = 1;
  EXPECT_EQ(skin_->OnKeyDown(0x011B), STAGE_POST) << "a mix play goes to the result screen";
  music.mix_mode = 0;
  skin_->OnKeyDown(0x3D00);
  EXPECT_EQ(music.human_track->hidden_distance, 100);
  skin_->OnKeyDown(0x3D00);
  EXPECT_EQ(music.human_track->hidden_distance, 0);
  skin_->OnKeyDown(0x3C00);
  EXPECT_EQ(music.soften_accompaniment + music.silence_others, 0) << "F2 cycles the accompaniment";
  const int speed = app.settings.speed;
  skin_->OnKeyDown(0x5000);
  EXPECT_EQ(app.settings.speed, speed + 1);
  const int volume = app.sound->Volume();
  skin_->OnKeyDown(0x4D00);
  EXPECT_EQ(app.sound->Volume(), std::min(100, volume + 5));
}

TEST(GameSkinRouteTest, AnArrowKeyStartsTheSkinScreenAndEnterTheGameScreen) {
  res::TempDirectory dir;
  const std::string path = dir.Path() + "short.tam";
  WriteFile(path, testing_support::ShortSong());
  auto entry = ReadSongEntryFromFile(path);
  ASSERT_TRUE(entry);
  // Declared after the entry and so destroyed before it, because the music holds a plain pointer
  // to the entry.
  testing_support::HeadlessApp headless;
  App& app = headless.app();
  const struct {
    const char* key;
    StageId stage;
  } cases[] = {{"Left", STAGE_GAME_SKIN}, {"Enter", STAGE_GAME}, {"Up", STAGE_GAME_SKIN}, {"A", STAGE_GAME}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    app.music->song_entry = entry.get();
    app.ChangeStage(STAGE_PRE_GAME, Fade::kNo);
    auto* loading = static_cast<PreGameStage*>(app.current_stage);
    // The key is pushed only once the loading screen waits for one, since that key is what chooses
    // the play screen.
    ASSERT_TRUE(headless.IterateUntil([&] { return loading->State() == PreGameStage::kWaiting; }, 300));
    headless.PushKey(c.key, true);
    // The release is queued too, so the key is no longer held when the next case begins.
    headless.PushKey(c.key, false);
    ASSERT_TRUE(headless.IterateUntil([&] { return app.current_stage != loading; }, 60));
    EXPECT_EQ(app.current_stage, app.stages[c.stage].get());
    // Leaving for the select screen lets the next case enter the loading screen afresh.
    app.ChangeStage(STAGE_SELECT, Fade::kNo);
  }
  app.music->song_entry = nullptr;
}

TEST(DefaultSkinTest, TheBuildMakesEveryPictureOfTheSkin) {
  const std::string folder = std::string(TAMBALA_DATA_DIR) + "/skin/";
  const SkinPictures skin = ReadSkinPictures({folder});
  ASSERT_TRUE(skin.palette);
  ASSERT_TRUE(skin.background);
  EXPECT_EQ(skin.background->width, 640);
  EXPECT_EQ(skin.background->height, 480);
  for (const auto& beam : skin.beams) EXPECT_TRUE(beam);
  for (int code = 0; code < 16; ++code) {
    char name[32];
    std::snprintf(name, sizeof name, "note%02d.bmp", code);
    EXPECT_TRUE(platform::ReadBmpFile(folder + name)) << name << " is its own picture";
    std::snprintf(name, sizeof name, "lnote%02d.bmp", code);
    const auto hold = platform::ReadBmpFile(folder + name);
    ASSERT_TRUE(hold) << name;
    EXPECT_GE(hold->height, 438) << "a hold body covers the whole field";
  }
  EXPECT_TRUE(platform::ReadBmpFile(folder + "lnote.bmp"));
  EXPECT_NE(skin.notes[0]->pixels, skin.notes[1]->pixels) << "each lane code has its own colour";
}

}  // namespace
}  // namespace tam
