// Practice plays on the play screen, with the real music engine: the speed of the whole song,
// the loop's jumps with every note ended, the wait mode, and the pause of every play.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "play/stages/game_skin_stage.h"
#include "play/stages/game_stage.h"
#include "play/timing.h"
#include "res/temp_directory.h"
#include "shell/app.h"
#include "song/song_entry.h"
#include "song/tam_format.h"
#include "song/tam_music.h"
#include "sound/ear_ds.h"
#include "sound/performance.h"
#include "sound/performance_test_support.h"
#include "sound/smf_builder.h"
#include "support/bar_song.h"
#include "support/headless_app.h"

namespace tam {
namespace {

using testing_support::BandKey;
using testing_support::BarSong;
using testing_support::kBandChannel;
using testing_support::kBar;

class GamePracticeTest : public ::testing::Test {
 protected:
  // Loads the song (part 1) and enters `stage` with the practice choice given.
  void Start(const PracticeChoice& practice, StageId stage = STAGE_GAME, const std::vector<uint8_t>& bytes = BarSong()) {
    const std::string path = dir_.Path() + "bars.tam";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    App& app = headless_.app();
    if (app.current_stage == game_ && game_) app.ChangeStage(STAGE_SELECT, Fade::kNo);
    entry_ = ReadSongEntryFromFile(path);
    ASSERT_TRUE(entry_);
    entry_->chosen_part = 0;
    app.music->song_entry = entry_.get();
    ASSERT_TRUE(app.music->LoadSong());
    ASSERT_TRUE(app.music->OpenSongMidi());
    app.music->practice = practice;
    app.ChangeStage(stage, Fade::kNo);
    game_ = static_cast<GameStage*>(app.current_stage);
    ASSERT_EQ(app.current_stage, app.stages[stage].get());
    headless_.Iterate();  // the first frame reads this play's clocks
  }
  // The music goes to a sink that records it (from before the stage is entered).
  test::RecordingSink& Record() {
    auto owned = std::make_unique<test::RecordingSink>();
    test::RecordingSink& sink = *owned;
    EXPECT_TRUE(headless_.app().sound->GetPerformance()->UseOutput(std::move(owned)));
    headless_.app().PumpOfflineAudio();
    return sink;
  }
  bool Until(const std::function<bool()>& done, int frames = 3000) { return headless_.IterateUntil(done, frames); }
  SongPractice& Practice() { return game_->Play().Practice(game_->Play().LockFrame()); }
  int32_t Clock() { return headless_.app().music->song_clock; }
  int32_t View() { return game_->Play().ViewClock(game_->Play().LockFrame()); }
  double Seconds() { return static_cast<double>(headless_.clock().NowMicros()) / 1e6; }

  void TearDown() override {
    App& app = headless_.app();
    app.ChangeStage(STAGE_SELECT, Fade::kNo);
    app.sound->GetPerformance()->UseOutput(nullptr);
    app.music->song_entry = nullptr;
  }

  res::TempDirectory dir_;
  std::unique_ptr<SongEntry> entry_;  // outlives the program, which names it until shutdown
  testing_support::HeadlessApp headless_;
  GameStage* game_ = nullptr;
};

TEST_F(GamePracticeTest, AtHalfSpeedTheWholeSongTakesTwiceAsLongAndEveryPressOnTimeIsAHit) {
  App& app = headless_.app();
  app.autoplay = true;
  struct Run {
    double seconds;
    int32_t ticks_a_second;  // of the heard clock, where the notes fall
  };
  std::map<int, Run> runs;
  for (const int percent : {100, 50}) {
    SCOPED_TRACE(percent);
    // Two seconds of song: the game ends three seconds after it.
    Start({true, percent, false}, STAGE_GAME, BarSong(2000));
    ASSERT_TRUE(Until([&] { return Clock() >= 0; }));
    const double entered = Seconds();
    ASSERT_TRUE(Until([&] { return View() > 1000; }));
    const int32_t from = View();
    const double at = Seconds();
    ASSERT_TRUE(Until([&] { return Seconds() - at >= 1.0; }));
    const auto ticks = static_cast<int32_t>((View() - from) / (Seconds() - at));
    ASSERT_TRUE(Until([&] { return app.current_stage != game_; }, 5000));
    runs[percent] = {Seconds() - entered, ticks};
    const SongTrack& human = *app.music->human_track;
    EXPECT_GT(human.hit_count, 5);
    EXPECT_EQ(human.good_count + human.fault_count + human.miss_count, 0) << "the windows did not shrink";
    EXPECT_EQ(human.clean_hit_count, human.hit_count);
    EXPECT_EQ(app.music->tempo, 120) << "judgement divides by the song's own tempo";
  }
  // From the song's zero to its end (five seconds), and the screen's fade-out after it: at half
  // speed the song itself takes five seconds more.
  EXPECT_NEAR(runs[100].seconds, 5.0 + 0.2, 0.1);
  EXPECT_NEAR(runs[50].seconds - runs[100].seconds, 5.0, 0.05);
  EXPECT_NEAR(runs[100].ticks_a_second, 1536, 40) << "two beats a second";
  EXPECT_NEAR(runs[50].ticks_a_second, 768, 40) << "the notes fall at half the speed";
}

// The window of judgement keeps its ticks: a press that many ticks late scores as at full speed,
// though at half speed those ticks last twice as long.
TEST_F(GamePracticeTest, APressOffByTicksScoresTheSameAtHalfSpeed) {
  for (const int percent : {100, 50}) {
    SCOPED_TRACE(percent);
    Start({true, percent, false});
    const SongTrack& human = *headless_.app().music->human_track;
    const SongEvent& note = human.events[4];  // bar 2's first beat, lane 0
    ASSERT_TRUE(Until([&] { return View() >= static_cast<int32_t>(note.start) + 200; }));
    game_->Play().OnLaneKeyDown(note.lane);
    const int32_t pressed_at = human.last_judgement_time;
    ASSERT_GE(pressed_at - static_cast<int32_t>(note.start), 200);
    ASSERT_LT(pressed_at - static_cast<int32_t>(note.start), 260);
    EXPECT_EQ(headless_.app().music->tempo, 120) << "the song's own tempo, not the tempo it plays at";
    EXPECT_EQ(human.points.Get(), *TimingPoints(note.start, pressed_at, 120));
    // 200 to 260 ticks late is a Good of 8 or 9 at any speed; divided by a tempo halved, a Fault.
    EXPECT_GE(human.points.Get(), 8);
    EXPECT_LT(TimingPoints(note.start, pressed_at, 60).value_or(0), 5);
  }
}

// Every note-on the synthesizer got is matched by its note-off within its pass, three passes
// through a loop of bars 3 and 4; every pass begins with the band's first note of bar 3.
TEST_F(GamePracticeTest, ALoopOfBarsThreeAndFourPlaysThreeTimesWithNoNoteLeftSounding) {
  App& app = headless_.app();
  app.autoplay = true;
  test::RecordingSink& sink = Record();
  Start({true, 100, false});
  ASSERT_TRUE(Until([&] { return View() >= static_cast<int32_t>(2 * kBar + 100); }));
  Practice().MarkLoopStart(View());
  Practice().MarkLoopEnd(View() + static_cast<int32_t>(kBar));
  headless_.Iterate();
  ASSERT_EQ(game_->Shown().loop_first.value_or(0), 3);
  ASSERT_EQ(game_->Shown().loop_last.value_or(0), 4);
  ASSERT_TRUE(Until([&] { return Practice().Jumps() >= 3 && Clock() >= static_cast<int32_t>(3 * kBar); }, 4000));
  EXPECT_EQ(Practice().CurrentPass().number, 4);
  ASSERT_TRUE(Practice().LastPass());
  EXPECT_EQ(Practice().LastPass()->notes, 8);
  EXPECT_EQ(Practice().LastPass()->hits, 8) << "the demonstration hit every note of the pass again";
  app.ChangeStage(STAGE_SELECT, Fade::kNo);
  headless_.clock().Advance(20'000);  // the stop's note-offs rendered
  app.PumpOfflineAudio();

  // The passes, split where the sustain pedals were let go on every channel (the jump).
  std::vector<std::vector<test::RecordingSink::Message>> passes(1);
  int pedals = 0;
  for (const auto& m : sink.Messages()) {
    const bool pedal_up = m.bytes.size() == 3 && (m.bytes[0] & 0xF0) == 0xB0 && m.bytes[1] == 64 && m.bytes[2] == 0;
    if (pedal_up && ++pedals % 16 == 0) passes.emplace_back();
    else if (!pedal_up) passes.back().push_back(m);
  }
  ASSERT_GE(passes.size(), 4u) << "three jumps";
  for (size_t p = 0; p < passes.size(); ++p) {
    SCOPED_TRACE("pass " + std::to_string(p));
    std::map<std::pair<int, int>, int> sounding;
    std::optional<uint8_t> first_band_key;
    for (const auto& m : passes[p]) {
      const int type = m.bytes[0] & 0xF0, channel = m.bytes[0] & 0x0F;
      if (type == 0x90 && m.bytes[2] > 0) {
        ++sounding[{channel, m.bytes[1]}];
        EXPECT_FALSE(channel == kBandChannel && m.bytes[1] >= BandKey(4, 0) && m.bytes[1] < BandKey(5, 0))
            << "the song never went on into bar 5";
        if (channel == kBandChannel && !first_band_key) first_band_key = m.bytes[1];
      } else if (type == 0x80 || type == 0x90) {
        --sounding[{channel, m.bytes[1]}];
      }
    }
    for (const auto& [key, count] : sounding) EXPECT_EQ(count, 0) << "channel " << key.first << " key " << key.second;
    if (p > 0) {
      ASSERT_TRUE(first_band_key);
      EXPECT_EQ(*first_band_key, BandKey(2, 0)) << "the band from bar 3 on";
    }
  }
  // Each jump sends the pedal that is down in bar 3 again, after letting it go.
  const auto pedal_down = std::count_if(sink.Messages().begin(), sink.Messages().end(), [](const auto& m) {
    return m.bytes.size() == 3 && m.bytes[0] == (0xB0 | kBandChannel) && m.bytes[1] == 64 && m.bytes[2] == 127;
  });
  EXPECT_EQ(pedal_down, 1 + 3);
}

// The music stands at each note of the player's part until its lane is pressed; the band's note
// that sounds into the wait is held, not struck again nor ended, and goes on after it.
TEST_F(GamePracticeTest, WaitModeHoldsTheMusicAtANoteAndMovesOnOnlyOnItsLane) {
  App& app = headless_.app();
  test::RecordingSink& sink = Record();
  Start({true, 100, true});
  const SongTrack& human = *app.music->human_track;
  const SongEvent& note = human.events[5];  // bar 2's second beat, lane 1
  // The earlier notes pressed as they come.
  for (size_t i = 0; i < 5; ++i) {
    ASSERT_TRUE(Until([&] { return Practice().Waiting(); })) << "note " << i;
    game_->Play().OnLaneKeyDown(human.events[i].lane);
    game_->Play().OnLaneKeyUp(human.events[i].lane);
  }
  ASSERT_TRUE(Until([&] { return Practice().Waiting(); }));
  const int32_t standing = Clock();
  EXPECT_EQ(standing, static_cast<int32_t>(note.start) - 1);
  EXPECT_EQ(View(), static_cast<int32_t>(note.start)) << "the note stands on the line";
  EXPECT_EQ(game_->Shown().wait, PracticeShown::Wait::kWaiting);
  const size_t before = sink.Messages().size();
  const double waited_from = Seconds();
  ASSERT_TRUE(Until([&] { return Seconds() - waited_from >= 3.0; }));
  EXPECT_EQ(Clock(), standing) << "three seconds of waiting";
  EXPECT_EQ(sink.Messages().size(), before) << "nothing struck again, nothing ended";

  // A wrong lane: a Fault, and the music still waits.
  const int faults = human.fault_count;
  game_->Play().OnLaneKeyDown(3);
  game_->Play().OnLaneKeyUp(3);
  EXPECT_EQ(human.fault_count, faults + 1);
  for (int i = 0; i < 10; ++i) headless_.Iterate();
  EXPECT_EQ(Clock(), standing);
  EXPECT_EQ(note.judged, 0);
  // Its lane: a clean Hit, and the music goes on; the band's held note ends after its rest.
  game_->Play().OnLaneKeyDown(note.lane);
  EXPECT_EQ(human.points.Get(), 15);
  ASSERT_TRUE(Until([&] { return Clock() > 4300; }, 60));
  const uint8_t held = BandKey(1, 1);  // from 3456 to 4156: it sounds through the wait at 3839.5
  const auto ends = std::count_if(sink.Messages().begin(), sink.Messages().end(), [&](const auto& m) {
    return (m.bytes[0] & 0xF0) == 0x80 && m.bytes[1] == held;
  });
  const auto strikes = std::count_if(sink.Messages().begin(), sink.Messages().end(), [&](const auto& m) {
    return (m.bytes[0] & 0xF0) == 0x90 && m.bytes[1] == held && m.bytes[2] > 0;
  });
  EXPECT_EQ(strikes, 1);
  EXPECT_EQ(ends, 1);
}

// Pause (and P, which plays no lane) stands every play screen's music, clock and notes; the
// second press goes on after a beat.
TEST_F(GamePracticeTest, PauseStandsEveryPlayScreenAndGoesOnAfterAOneBeatCountIn) {
  struct Case {
    StageId stage;
    bool practice;
    uint32_t key;
  };
  for (const Case c : {Case{STAGE_GAME, false, 0x4500}, Case{STAGE_GAME_SKIN, false, 0x1970}, Case{STAGE_GAME, true, 0x1950}}) {
    SCOPED_TRACE(std::to_string(c.stage) + (c.practice ? " practice" : ""));
    Start({c.practice, 100, false}, c.stage);
    ASSERT_TRUE(Until([&] { return Clock() > 1000; }));
    game_->OnKeyDown(c.key);
    for (int frame = 0; frame < 3; ++frame) headless_.Iterate();  // the audio thread stands it
    const int32_t stood = Clock();
    const std::vector<NoteSprite> notes = game_->ComingNotes();
    const double paused_at = Seconds();
    ASSERT_TRUE(Until([&] { return Seconds() - paused_at >= 2.0; }));
    EXPECT_EQ(Clock(), stood);
    EXPECT_EQ(game_->ComingNotes(), notes) << "the notes stand";
    EXPECT_EQ(game_->Shown().pause, PauseState::kPaused);
    game_->OnKeyDown(c.key);
    const double counting_from = Seconds();
    ASSERT_TRUE(Until([&] { return Clock() != stood; }));
    EXPECT_NEAR(Seconds() - counting_from, 0.5, 0.05) << "a beat at 120";
    EXPECT_EQ(game_->Shown().pause, PauseState::kRunning);
  }
}

// P pauses only while it plays no lane; the Pause key always does.
TEST_F(GamePracticeTest, PIsALaneKeyWhenTheSettingsMakeItOne) {
  App& app = headless_.app();
  app.settings.lane_keys[3] = 'P';
  Start({true, 100, false});
  ASSERT_TRUE(Until([&] { return Clock() > 500; }));
  game_->OnKeyDown(0x1970);
  EXPECT_EQ(game_->Shown().pause, PauseState::kRunning);
  game_->OnKeyDown(0x4500);
  EXPECT_EQ(game_->Shown().pause, PauseState::kPaused);
  app.settings.lane_keys[3] = 0x20;
}

TEST_F(GamePracticeTest, APauseTimeDoesNotCountTowardsTheSongsEnd) {
  App& app = headless_.app();
  Start({false, 100, false}, STAGE_GAME, BarSong(1000));
  const double entered = Seconds();
  ASSERT_TRUE(Until([&] { return Clock() > 500; }));
  game_->OnKeyDown(0x4500);
  const double paused = Seconds();
  ASSERT_TRUE(Until([&] { return Seconds() - paused >= 10.0; }));
  EXPECT_EQ(app.current_stage, game_) << "ten seconds of pause and still playing";
  game_->OnKeyDown(0x4500);
  ASSERT_TRUE(Until([&] { return app.current_stage != game_; }, 6000));
  EXPECT_NEAR(Seconds() - entered, game_->SongLeadIn().micros / 1e6 + 4.0 + 10.0 + 0.5, 0.3);
}

}  // namespace
}  // namespace tam
