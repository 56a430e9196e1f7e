/*
 * Tests how CTamMusic loads a chosen song and handles speed, parts, programs and scores.
 * SongFixture builds a small song in memory, WriteSong puts it in a temporary folder, and Choose
 * fills the SongEntry that LoadSong works from, as a song selection would. Sound is replaced by
 * callbacks that record their calls. The tests then read the public state of music_, which
 * persists between loads, so the damage test can check what is left of an earlier song.
 */
#include "song/tam_music.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/byte_io.h"
#include "platform/trace.h"
#include "res/file_paths.h"
#include "res/temp_directory.h"

namespace tam {
namespace {

// Makes a note-on event whose low status bits are the channel: 0x90 | 9 is 0x99, a drum note. A
// held note is 1536 long, eight times the 192 of a plain one.
SongEvent Note(uint32_t start, uint8_t channel, uint8_t note, int lane, bool player = false, bool hold = false) {
  SongEvent e;
  e.start = start;
  e.length = hold ? 1536 : 192;
  e.status = static_cast<uint8_t>(0x90 | channel);
  e.note = note;
  e.velocity = 100;
  e.lane = static_cast<int16_t>(lane);
  e.lane_code = 3;
  e.player_note = player;
  e.hold = hold;
  return e;
}

// A song of two parts (piano on channel 0, drums on channel 9) and the mix part.
struct SongFixture {
  TamInfo info;
  std::vector<TamTrackBlock> tracks;
  SongFixture() {
    info.has_header = true;
    info.sequencer = "tamc";
    info.title = "Test Tune";
    info.artist = "Nobody";
    info.genre_text = "";
    info.maker = "Us";
    info.genre_index = 8;
    info.length_ms = 59000;
    info.level = 4;
    // The slots not filled below stay empty but are still written, so a block's position in the
    // file is its slot number.
    tracks.resize(kTrackSlots);
    tracks[0].program_code = 0;
    tracks[0].events = {Note(0, 0, 60, 0, true), Note(768, 0, 61, 0, true, true), Note(1536, 0, 71, 6)};
    tracks[1].program_code = 0x80000000;
    tracks[1].events = {Note(0, 9, 36, 0), Note(384, 9, 39, 0, true), Note(768, 9, 42, 0)};
    // The mix part repeats the two player notes of the piano part.
    tracks[kMixSlot].events = {Note(0, 0, 60, 0, true), Note(768, 0, 61, 0, true, true)};
  }
  std::vector<uint8_t> Bytes() const { return BuildTamFile(info, tracks, {'M', 'T', 'h', 'd'}); }
};

class TamMusicTest : public ::testing::Test {
 protected:
  // Services() already uses temp_ while music_ is being built, so temp_ and settings_ have to be
  // declared before music_. The callbacks touch members declared later, which is fine as long as
  // they are not called during construction.
  TamMusicTest() : music_(settings_, Services()) {
    std::string list;
    for (int i = 0; i < 128; ++i) list += [&] { char b[64]; std::snprintf(b, sizeof b, "%x\tProgram %d\n", i, i); return std::string(b); }();
    list += "80000000\tStandard Kit\n";
    FILE* f = fmemopen(list.data(), list.size(), "r");
    music_.ReadInstrumentList(f);
    std::fclose(f);
    music_.Scores().SetDirectory(dir_.Path());
  }
  SongServices Services() {
    SongServices s;
    s.temp_dir = temp_.Path();
    s.load_music = [this](const std::string& path, std::string*) {
      // Keeps the path and reports success, so that a test can open the file itself.
      loaded_midi_ = path;
      return true;
    };
    s.play_speed_sound = [this](int step) { speed_sounds_.push_back(step); };
    return s;
  }
  std::string WriteSong(const std::vector<uint8_t>& bytes, const std::string& name = "tune.tam") {
    // The name is joined on without a separator, so Path() has to end in one.
    const std::string path = dir_.Path() + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
  void Choose(const std::string& path, int part, int part_count) {
    entry_.path = path;
    entry_.chosen_part = static_cast<int16_t>(part);
    entry_.part_count = static_cast<int16_t>(part_count);
    entry_.genre = "Classical";
    entry_.length = 62;
    entry_.level = 4;
    // music_ keeps a pointer, so a later change to entry_ is seen by its next load.
    music_.song_entry = &entry_;
  }

  res::TempDirectory dir_;
  res::TempDirectory temp_;
  Settings settings_;
  CTamMusic music_;
  SongEntry entry_;
  std::string loaded_midi_;
  std::vector<int> speed_sounds_;
};

TEST_F(TamMusicTest, LoadsAPartWithItsTextsLengthAndInstrument) {
  Choose(WriteSong(SongFixture().Bytes()), 0, 3);
  ASSERT_TRUE(music_.LoadSong());
  EXPECT_EQ(music_.title, "Test Tune");
  EXPECT_EQ(music_.genre, "Classical") << "an empty genre text falls back to the entry's";
  // 59 000 ms / 1000 + 3 = 62 seconds, shown as 1:02.
  EXPECT_EQ(music_.length, 62);
  EXPECT_EQ(music_.length_text, "1:02");
  EXPECT_EQ(music_.part_count, 3);
  EXPECT_EQ(music_.mix_mode, 0);
  EXPECT_EQ(music_.human_track, &music_.tracks[0]);
  EXPECT_EQ(music_.tracks[0].silenced, 1);
  const SongEvent& held = music_.tracks[0].events[1];
  EXPECT_EQ(held.hold, 1);
  // Note 61 is a C sharp; the flag is not set by the fixture but worked out on loading.
  EXPECT_EQ(held.black_key, 1);
  EXPECT_EQ(held.player_note, 1);
  EXPECT_EQ(held.lane_code, 3);
  EXPECT_EQ(music_.tracks[1].instrument_class, 12);
  EXPECT_EQ(music_.tracks[1].instrument_index, 128);
  // Three piano and three drum notes; the two in the mix slot are not counted again.
  EXPECT_EQ(music_.TotalNoteCount(), 6);
  music_.OpenSongMidi();
  auto midi = platform::ReadWholeFile(loaded_midi_);
  ASSERT_TRUE(midi);
  EXPECT_EQ(std::string(midi->begin(), midi->end()), "MThd");
}

TEST_F(TamMusicTest, TheLastChoiceIsTheMixPartAndDrumNotesGetTheirLanes) {
  platform::TraceCapture trace;
  Choose(WriteSong(SongFixture().Bytes()), 2, 3);
  ASSERT_TRUE(music_.LoadSong());
  EXPECT_EQ(music_.mix_mode, 1);
  // The choice was 2, the last of three, but the track used is the mix slot: a choice number is
  // not always a slot number.
  EXPECT_EQ(music_.human_track_index, kMixSlot);
  EXPECT_TRUE(trace.Contains("Mix Mode\n"));
  const auto& drums = music_.tracks[1].events;
  // The fixture stores lane 0 for all the drum notes, so the lanes seen here were set on loading,
  // from the note number.
  EXPECT_EQ(drums[0].lane, 3);  // 36: kick
  EXPECT_EQ(drums[2].lane, 0);  // 42: closed hat
  EXPECT_EQ(drums[1].lane, 5) << "39 is not in the lane table";
  EXPECT_EQ(drums[1].player_note, 0) << "so the scheduler plays it even in mix mode";
}

TEST_F(TamMusicTest, WithoutTheHeaderTheTitleComesFirstAndZeroMillisecondsIsThreeSeconds) {
  SongFixture song;
  song.info.has_header = false;
  song.info.length_ms = 0;
  Choose(WriteSong(song.Bytes()), 0, 3);
  ASSERT_TRUE(music_.LoadSong());
  EXPECT_EQ(music_.title, "Test Tune");
  EXPECT_EQ(music_.length, 3);
  EXPECT_EQ(music_.length_text, "0:03");
  // Loading leaves the unpacked info member in the temporary folder under this name.
  const auto inf = platform::ReadWholeFile(temp_.Path() + "inf.tmp");
  ASSERT_TRUE(inf);
  platform::ByteReader in(*inf);
  EXPECT_EQ(ReadTamInfo(in)->sequencer, "Unknown");
}

TEST_F(TamMusicTest, DamagedFilesLoadWhatCanBeReadAndNeverMixInTheOldSong) {
  const std::vector<uint8_t> good = SongFixture().Bytes();
  // Adds up the fields before the first track: 64 bytes of directory, 5 + 1 + 64 of header, then
  // the texts at one byte more than their letters ("tamc" 5, "Test Tune" 10, "Nobody" 7, empty 1,
  // "Us" 3), the number fields and the reserved run. The header ends at 134 and the title at 149,
  // so the cut at 150 falls in the artist. A track is 4 + 2 + 16 bytes and 13 for each event: 61
  // with three events.
  const size_t info_end = 64 + 5 + 1 + 64 + 5 + 10 + 7 + 1 + 3 + 1 + 1 + 4 + 1 + 4 + 1 + 3 + kInfoReservedRun;
  const struct {
    const char* what;
    size_t cut;  // bytes kept
    bool loads;
    int parts;  // -1: the container does not open, so the old song stays whole
  } cases[] = {
      {"nothing", 0, false, -1},
      {"inside the directory", 30, false, -1},
      {"inside the header", 100, false, 0},
      {"inside the texts", 150, false, 0},
      {"inside the reserved run", info_end - 10, false, 0},
      {"before the first track", info_end, true, 0},
      {"inside the first track's events", info_end + 4 + 2 + 16 + 20, true, 1},
      {"after two tracks", info_end + 2 * (4 + 2 + 16 + 39), true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A good song first, so that a failure would show its parts.
    Choose(WriteSong(good, "good.tam"), 0, 3);
    ASSERT_TRUE(music_.LoadSong());
    std::vector<uint8_t> damaged(good.begin(), good.begin() + static_cast<long>(std::min(c.cut, good.size())));
    // The directory still says where "inf" ends: point it at the end of what is left.
    Choose(WriteSong(damaged, "bad.tam"), 0, 3);
    const bool loaded = music_.LoadSong();
    EXPECT_EQ(loaded, c.loads);
    // When the container does not open, the old song's three parts stay; once it opens, the old
    // parts are gone even if the load then fails.
    EXPECT_EQ(music_.part_count, c.parts < 0 ? 3 : c.parts);
    if (c.parts >= 0) {
      for (int slot = c.parts; slot < kTrackSlots; ++slot)
        EXPECT_TRUE(music_.tracks[static_cast<size_t>(slot)].events.empty()) << "nothing of the old song in slot " << slot;
    }
  }
  // A file that does not exist keeps what was loaded.
  Choose(WriteSong(good, "good.tam"), 0, 3);
  ASSERT_TRUE(music_.LoadSong());
  Choose(dir_.Path() + "missing.tam", 0, 3);
  EXPECT_FALSE(music_.LoadSong());
  EXPECT_EQ(music_.part_count, 3);
  EXPECT_EQ(music_.title, "Test Tune");
}

TEST_F(TamMusicTest, HostileLengthsAreKeptWithinWhatTheEntryAndTheScreensHold) {
  const struct {
    uint32_t ms;
    int32_t seconds;
    const char* text;
  } cases[] = {
      {0, 3, "0:03"},
      {61'999, 64, "1:04"},
      {32'763'999, 32'766, "546:06"},
      {32'764'000, 32'767, "546:07"},
      {0x7FFFFFFF, 32'767, "546:07"},
      {0xFFFFFFFF, 32'767, "546:07"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    SongFixture song;
    song.info.length_ms = c.ms;
    const std::string path = WriteSong(song.Bytes());
    const auto entry = ReadSongEntryFromFile(path);
    ASSERT_TRUE(entry);
    // The entry and the loaded song get their length by separate calls, and both must apply the
    // same cap.
    EXPECT_EQ(entry->length, c.seconds) << "the select screen shows the entry's length";
    Choose(path, 0, 3);
    ASSERT_TRUE(music_.LoadSong());
    EXPECT_EQ(music_.length, c.seconds);
    EXPECT_EQ(music_.length_text, c.text);
  }
}

TEST_F(TamMusicTest, SpeedHumanPartAndProgramChanges) {
  Choose(WriteSong(SongFixture().Bytes()), 0, 3);
  ASSERT_TRUE(music_.LoadSong());
  music_.SetSpeed(13);
  music_.SetSpeed(2);
  EXPECT_EQ(settings_.speed, 10);
  music_.SetSpeed(3);
  // 3 is the lowest speed, so this step changes nothing and must stay silent.
  music_.SpeedDown();
  EXPECT_EQ(settings_.speed, 3);
  EXPECT_TRUE(speed_sounds_.empty()) << "no step, no sound at the limit";
  music_.SpeedUp();
  EXPECT_EQ(settings_.speed, 4);
  // The callback gets -1 for a step up, not 1.
  EXPECT_EQ(speed_sounds_, std::vector<int>{-1});

  music_.SetHumanPlayer(1);
  // 17 is past the last slot and is ignored, so part 1 stays the player's.
  music_.SetHumanPlayer(17);
  EXPECT_EQ(music_.human_track_index, 1);
  EXPECT_EQ(music_.tracks[0].silenced, 0);
  EXPECT_EQ(music_.tracks[1].player_flag1, 1);

  music_.SetChannelProgram(25, 9);
  // The second argument is a channel, not a slot: channel 9 is played by track 1. The drum bit
  // 0x80000000 stays set and 25 (0x19) goes into the low bits.
  EXPECT_EQ(music_.tracks[1].program_code, 0x80000019u);
  EXPECT_EQ(music_.tracks[1].instrument_class, 12);
  music_.SetChannelProgram(40, 0);
  EXPECT_EQ(music_.tracks[0].program_code, 40u);
  // The family is the program divided by 8: 40 / 8 = 5.
  EXPECT_EQ(music_.tracks[0].instrument_class, 3) << "40 is a string: family 5, class 3";
}

TEST_F(TamMusicTest, ScoresAreKeptPerFileLengthAndLevel) {
  Choose(WriteSong(SongFixture().Bytes()), 0, 3);
  ASSERT_TRUE(music_.LoadSong());
  // The file name without extension, then the entry's 62 seconds and level 4.
  EXPECT_EQ(music_.ScoreTableName(), "tune624");
  settings_.user_id = "PLAYER";
  EXPECT_EQ(music_.RecordScore(1234), 0);
  // The level is part of the table's name, so LoadScores now looks for a table that does not exist
  // and shows the placeholder name.
  entry_.level = 5;
  music_.LoadScores();
  EXPECT_EQ(music_.GetScoreEntry(0).name, "newPlay") << "another level, another table";
  entry_.level = 4;
  music_.LoadScores();
  // The score comes back after another table was loaded in between, so RecordScore stored it and
  // did not just keep it in the current table.
  EXPECT_EQ(music_.GetScoreEntry(0).score, 1234);
  EXPECT_EQ(music_.GetScoreEntry(0).name, "PLAYER");
}

}  // namespace
}  // namespace tam
