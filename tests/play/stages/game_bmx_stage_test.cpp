// The play screen of Be-Music Script charts on the real program, headless on the test clock: a
// chart and its key sounds written by the test, loaded as the loading screen loads them.
#include "play/stages/game_bmx_stage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "device/pad_receiver.h"
#include "play/bmx_play.h"
#include "res/temp_directory.h"
#include "shell/app.h"
#include "song/bms/key_sound_library.h"
#include "song/bms_entry.h"
#include "song/key_sound_slots.h"
#include "song/tam_music.h"
#include "sound/ear_ds.h"
#include "sound/wav_fixture.h"
#include "sound/wave_sound.h"
#include "support/headless_app.h"

namespace tam {
namespace {

class GameBmxStageTest : public ::testing::Test {
 protected:
  ~GameBmxStageTest() override {
    App& app = headless_.app();
    if (app.current_stage == game_) app.ChangeStage(STAGE_SELECT, Fade::kNo);
    app.music->bms_entry = nullptr;
    app.music->song_kind = SongKind::kTam;
  }
  // Writes a chart at `bpm` with key sounds 01..`sounds` (0.3 s each) and `body`, loads it as the
  // loading screen does and enters the play screen.
  void Start(const std::string& body, int sounds, int bpm = 120) {
    std::string chart = "#TITLE Test Chart\n#PLAYLEVEL 3\n#BPM " + std::to_string(bpm) + "\n";
    for (int i = 1; i <= sounds; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "s%02d.wav", i);
      std::vector<uint8_t> data(2 * 13230);
      for (size_t k = 0; k < data.size(); k += 2) data[k + 1] = static_cast<uint8_t>((k / 2) % 64 < 32 ? 0x20 : 0xE0);
      test::WavParams params;
      params.rate = 44100;
      const std::vector<uint8_t> wav = test::MakeWav(params, data);
      std::ofstream(dir_.Path() + name, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), wav.size());
      char line[32];
      std::snprintf(line, sizeof line, "#WAV%02d %s\n", i, name);
      chart += line;
    }
    chart_.path = dir_.Path() + "test.bms";
    chart_.level = 3;
    std::ofstream(chart_.path, std::ios::binary) << chart << body;
    App& app = headless_.app();
    app.music->bms_entry = &chart_;
    app.music->song_kind = SongKind::kBms;
    app.music->LoadBmsInfo();
    ASSERT_TRUE(app.music->LoadBMXData());
    app.ChangeStage(STAGE_GAME_BMX, Fade::kNo);
    game_ = static_cast<GameBmxStage*>(app.current_stage);
    ASSERT_EQ(app.current_stage, app.stages[STAGE_GAME_BMX].get());
  }
  bool OnStage() { return headless_.app().current_stage == game_; }
  // Frames until `done`, at most `frames`.
  template <typename Done>
  bool Until(Done done, int frames) {
    return headless_.IterateUntil([&] { return !OnStage() || done(); }, frames) && OnStage();
  }

  res::TempDirectory dir_;
  BmsEntry chart_;
  testing_support::HeadlessApp headless_;
  GameBmxStage* game_ = nullptr;
};

TEST_F(GameBmxStageTest, AChartWhoseLastEventIsAt96000EndsWhenTheClockPasses96768) {
  // The one event a quarter into measure 31: 31 x 3072 + 768 = 96000.
  Start("#03101:00010000\n", 1, 960);
  EXPECT_EQ(game_->SongEnd(), 96768);
  int32_t last_on_stage = 0;
  App& app = headless_.app();
  ASSERT_TRUE(headless_.IterateUntil(
      [&] {
        if (app.current_stage != game_) return true;
        last_on_stage = game_->Clock();
        return false;
      },
      3000));
  EXPECT_LE(last_on_stage, 96768);
  EXPECT_GT(game_->Clock(), 96768) << "the frame that left had passed the end";
  EXPECT_EQ(app.current_stage, app.stages[STAGE_POST].get());
  EXPECT_EQ(app.music->key_sounds.LoadedCount(), 0) << "leaving unloads the key sounds";
}

TEST_F(GameBmxStageTest, ATempoEventOf150FlickersSetsTheEnginesTempoAndJudgesLaterPressesAt150) {
  // 150 beats per minute at tick 3072; a key-1 note (lane 1) at 9216.
  Start("#00103:96\n#00311:01\n", 1);
  App& app = headless_.app();
  EXPECT_EQ(game_->TempoText(), "Tempo 120");
  ASSERT_TRUE(Until([&] { return game_->Tempo() == 150; }, 600));
  const int32_t change = app.music->last_tempo_change;
  EXPECT_GE(change, 3072);
  EXPECT_EQ(game_->TempoText(), "Tempo 150");
  EXPECT_TRUE(game_->TempoFlickers());
  ASSERT_TRUE(Until([&] { return !game_->TempoFlickers(); }, 600));
  EXPECT_GE(game_->Clock() - change, 1300);
  EXPECT_LT(game_->Clock() - change, 1300 + 80) << "it stops flickering 1300 ticks after the change";

  // The clock runs at 150 beats per minute now: 1920 ticks a second.
  const int32_t clock0 = game_->Clock();
  const uint64_t micros0 = headless_.clock().NowMicros();
  ASSERT_TRUE(Until([&] { return headless_.clock().NowMicros() - micros0 >= 1'000'000; }, 600));
  const double rate = (game_->Clock() - clock0) * 1e6 / static_cast<double>(headless_.clock().NowMicros() - micros0);
  EXPECT_NEAR(rate, 1920.0, 60.0);

  // A press 70 to 130 ticks late is judged with its error divided by 150.
  ASSERT_TRUE(Until([&] { return game_->Clock() >= 9216 + 70; }, 1200));
  ASSERT_LE(game_->Clock(), 9216 + 130) << "the frames are shorter than 60 ticks";
  app.keys.Set(static_cast<int>(app.settings.lane_keys[1]), true);
  headless_.Iterate();
  app.keys.Set(static_cast<int>(app.settings.lane_keys[1]), false);
  const int32_t off = game_->Clock() - 9216;
  const SongTrack& human = *app.music->human_track;
  ASSERT_EQ(human.hit_count + human.good_count + human.fault_count, 1) << off << " ticks late";
  EXPECT_EQ(human.points.Get(), static_cast<int>((75 - off * 16 / 150) / 5)) << off << " ticks late";
}

TEST_F(GameBmxStageTest, HiddenNotesAreNotDrawnNearerThan120Pixels) {
  std::string body;
  for (int m = 1; m < 8; ++m) body += "#00" + std::to_string(m) + "11:0101010101010101\n";
  Start(body, 1);
  App& app = headless_.app();
  ASSERT_TRUE(Until([&] { return game_->Clock() > 3000; }, 600));
  ASSERT_TRUE(Until([&] {
    for (const NoteSprite& s : game_->DrawnNotes())
      if (s.y > 430 - 120) return true;
    return false;
  }, 60)) << "without the hidden flag near notes are drawn";
  EXPECT_EQ(game_->OnKeyDown(0x3D00), STAGE_STAY);
  EXPECT_NE(app.music->human_track->hidden_distance, 0);
  for (int frame = 0; frame < 60; ++frame) {
    headless_.Iterate();
    ASSERT_FALSE(game_->DrawnNotes().empty());
    for (const NoteSprite& s : game_->DrawnNotes()) ASSERT_LE(s.y, 430 - 120) << "frame " << frame;
  }
  game_->OnKeyDown(0x3D00);
  EXPECT_EQ(app.music->human_track->hidden_distance, 0);
}

TEST_F(GameBmxStageTest, F2CyclesTheKeySoundModeAndThreePressesRestoreEveryVolume) {
  Start("#00101:010203\n#00211:04\n", 4);
  App& app = headless_.app();
  headless_.Iterate();
  const double volume = app.sound->Volume();
  auto volumes = [&] {
    std::vector<double> out;
    for (int n = 1; n <= 4; ++n) {
      const CWaveSound* sound = app.music->key_sounds.At(n);
      out.push_back(sound ? sound->Volume() : -1);
    }
    return out;
  };
  EXPECT_EQ(volumes(), std::vector<double>(4, volume));
  game_->OnKeyDown(0x3C00);
  EXPECT_EQ(game_->Mode(), 1);
  EXPECT_EQ(volumes(), std::vector<double>(4, volume / 2));
  game_->OnKeyDown(0x3C00);
  EXPECT_EQ(game_->Mode(), 2);
  EXPECT_EQ(volumes(), std::vector<double>(4, 0.0));
  game_->OnKeyDown(0x3C00);
  EXPECT_EQ(game_->Mode(), 0);
  EXPECT_EQ(volumes(), std::vector<double>(4, volume));
}

// At 100 the volume stays where it is, and Right still re-applies every key sound's volume: the
// softened (half) or silenced background sounds come back at the engine's volume, as from any
// other volume. (At 0 the re-applied volume is 0, as the softened and silenced ones are.)
TEST_F(GameBmxStageTest, AtTheHighestVolumeRightStillReappliesEveryKeySoundsVolume) {
  Start("#00101:010203\n#00211:04\n", 4);
  App& app = headless_.app();
  headless_.Iterate();
  while (app.sound->MasterVolume() < 100) app.sound->ChangeVolume(+5);
  const struct {
    int f2_presses;
    double softened;  // every key sound's volume in that mode
  } cases[] = {{1, 50.0}, {2, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.f2_presses);
    while (game_->Mode() != 0) game_->OnKeyDown(0x3C00);
    for (int i = 0; i < c.f2_presses; ++i) game_->OnKeyDown(0x3C00);
    ASSERT_EQ(app.music->key_sounds.At(4)->Volume(), c.softened);
    EXPECT_EQ(game_->OnKeyDown(0x4D00), STAGE_STAY);
    EXPECT_EQ(app.sound->MasterVolume(), 100) << "the volume stays within 0 to 100";
    for (int n = 1; n <= 4; ++n) {
      EXPECT_EQ(app.music->key_sounds.At(n)->Volume(), 100.0) << "key sound " << n;
      EXPECT_EQ(app.music->key_sounds.At(n)->Buffer().Volume(), 0) << "key sound " << n << " mixed at full gain";
    }
  }
}

// The music keyboard's presses come on the controller thread and, while the background is
// softened or off, set their key sound's volume; Left and Right re-apply every volume on the
// main thread meanwhile. Both keep to the stage's lock: the thread sanitizer reports any access
// of one that the other's could overlap.
TEST_F(GameBmxStageTest, ControllerPressesAndVolumeKeysSetTheKeySoundVolumesUnderTheStagesLock) {
  Start("#00111:01\n#00211:01\n", 1);  // key sound 01 on lane 1
  App& app = headless_.app();
  headless_.Iterate();
  for (int f2_presses : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "mode " << f2_presses);
    while (game_->Mode() != 0) game_->OnKeyDown(0x3C00);
    for (int i = 0; i < f2_presses; ++i) game_->OnKeyDown(0x3C00);
    PadReceiver& pad = *game_->PadPlay();
    std::atomic<int> presses{0};
    std::thread controller([&] {
      for (int i = 0; i < 300; ++i) {
        pad.OnPadKeyDown(1, 15);
        pad.OnPadKeyUp(1);
        presses.fetch_add(1, std::memory_order_relaxed);
      }
    });
    for (int i = 0; i < 300; ++i) game_->OnKeyDown(i % 2 == 0 ? 0x4B00 : 0x4D00);
    controller.join();
    EXPECT_EQ(presses.load(), 300);
    EXPECT_EQ(app.music->key_sounds.At(1)->Volume(), app.sound->Volume())
        << "the last volume set, by either, is the engine's";
    EXPECT_TRUE(app.music->key_sounds.At(1)->IsPlaying()) << "the presses sounded the lane's key sound";
  }
}

TEST_F(GameBmxStageTest, EveryBackgroundSoundStartsInTimeOrderInTheFirstFrameThatReachesItsTick) {
  // Six background sounds at ticks the chart decides (one of them after a tempo change).
  Start("#00101:0102000300000004\n#00203:C8\n#00201:0000050000000006\n", 6);
  App& app = headless_.app();
  const KeySoundLibrary& library = *app.key_sound_library;
  struct Start {
    int number;
    int32_t tick;
  };
  std::vector<Start> expected;
  for (int i = 0; i < library.EventCount(); ++i)
    if (library.EventChannel(i) == 1) expected.push_back({library.EventValue(i), library.EventTime(i)});
  ASSERT_EQ(expected.size(), 6u);

  std::vector<int> started;            // key sounds in the order they began
  std::vector<int32_t> start_clock;    // the clock of the frame that began each
  std::vector<int32_t> previous_clock; // the clock of the frame before it
  int32_t previous = 0;
  headless_.IterateUntil(
      [&] {
        if (!OnStage()) return true;
        for (const Start& s : expected) {
          const CWaveSound* sound = app.music->key_sounds.At(s.number);
          if (!sound || !sound->IsPlaying()) continue;
          if (std::find(started.begin(), started.end(), s.number) != started.end()) continue;
          started.push_back(s.number);
          start_clock.push_back(game_->Clock());
          previous_clock.push_back(previous);
        }
        previous = game_->Clock();
        return started.size() == expected.size();
      },
      2000);
  ASSERT_EQ(started.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(started[i], expected[i].number);
    EXPECT_GE(start_clock[i], expected[i].tick);
    EXPECT_LT(previous_clock[i], expected[i].tick) << "started in the first frame past its tick";
  }
}

// A chart with a note and a background sound at 0: the clock starts a whole field's fall (4000
// ticks at speed 10) before 0, so the note comes in from the top, the background sound waits for
// the chart's zero, the note is hit on time; the progress stands at 0 meanwhile and the tempo text
// flickers as the screen starts, as ever.
TEST_F(GameBmxStageTest, AChartWithANoteAtZeroWaitsSoTheNoteFallsFromTheTopWithItsMusic) {
  App& app = headless_.app();
  app.autoplay = true;
  Start("#00011:01\n#00001:02\n", 2);
  const uint64_t entered = headless_.clock().NowMicros();
  ASSERT_EQ(app.settings.speed, 10);
  EXPECT_EQ(game_->ChartLeadIn().ticks, 4000);
  EXPECT_EQ(game_->Clock(), -4000);
  EXPECT_TRUE(game_->TempoFlickers());
  const CWaveSound* background = app.music->key_sounds.At(2);
  ASSERT_NE(background, nullptr);
  const SongTrack& human = *app.music->human_track;
  int32_t previous = game_->Clock();
  bool first_frame = true;
  ASSERT_TRUE(Until(
      [&] {
        if (first_frame) {
          for (const NoteSprite& s : game_->DrawnNotes()) EXPECT_LE(s.y, 30 + 6) << "at the top, if at all";
          first_frame = false;
        }
        if (game_->Clock() > -4000 + 1300 + 60) {
          EXPECT_FALSE(game_->TempoFlickers());
        }
        if (game_->Clock() < 0) {
          EXPECT_EQ(game_->ProgressText(), "0 / 100");
        }
        if (background->IsPlaying()) {
          EXPECT_GE(game_->Clock(), 0) << "not during the lead-in";
          EXPECT_LT(previous, 0) << "in the first frame at the chart's zero";
          return true;
        }
        previous = game_->Clock();
        return false;
      },
      60 * 5));
  ASSERT_TRUE(Until([&] { return human.hit_count + human.good_count + human.fault_count > 0; }, 60));
  EXPECT_EQ(human.hit_count, 1);
  EXPECT_GE((headless_.clock().NowMicros() - entered) / 1e6, 2.0);
}

// A chart whose first note is two seconds in (a measure at 120 beats a minute) starts at once.
TEST_F(GameBmxStageTest, AChartWhoseFirstNoteIsTwoSecondsInStartsAtOnce) {
  Start("#00111:01\n", 1);
  EXPECT_EQ(game_->ChartLeadIn().ticks, 0);
  EXPECT_EQ(game_->Clock(), 0);
}

TEST_F(GameBmxStageTest, EscapeAndFocusLossLeadToTheResultAndEndToTheSelectScreen) {
  Start("#00111:01\n", 1);
  EXPECT_EQ(game_->OnKeyDown(0x011B), STAGE_POST);
  EXPECT_EQ(game_->OnKeyDown(0x4F00), STAGE_SELECT);
  EXPECT_EQ(game_->OnActivate(1), STAGE_POST);
  EXPECT_EQ(game_->OnActivate(2), STAGE_STAY);
  EXPECT_EQ(game_->OnKeyDown(0x5800), STAGE_STAY) << "F12 is no key of this screen";
}

}  // namespace
}  // namespace tam

namespace tam {
namespace {

// A lane key read between two frames (at the moment the chart's note is heard, about one to two
// frames after the last frame's clock) is judged at that moment: a 15-point Hit, where the
// next frame's clock would be up to 26 ticks late.
TEST_F(GameBmxStageTest, ALaneKeyReadBetweenFramesIsJudgedAtItsOwnClock) {
  Start("#00111:01\n", 1);  // a key-1 note (lane 1) at 3072
  App& app = headless_.app();
  uint64_t frame_micros = 0;
  ASSERT_TRUE(Until(
      [&] {
        if (game_->HeardClock() >= 3072 - 60) return true;
        frame_micros = headless_.clock().NowMicros();
        return false;
      },
      600));
  // The last iteration's frame read its clock at frame_micros; music time runs at 1536 ticks a second.
  const int32_t ahead = 3072 - game_->HeardClock();
  ASSERT_GT(ahead, 26) << "the note comes after the next frame would start";
  const uint64_t due = frame_micros + static_cast<uint64_t>(ahead) * 1'000'000u / 1536u;
  app.IdleUntil(due);
  headless_.PushKey("S", true);
  app.pump.PumpKeys();
  const SongTrack& human = *app.music->human_track;
  ASSERT_EQ(human.hit_count, 1);
  EXPECT_EQ(human.points.Get(), 15);
  EXPECT_NEAR(human.last_judgement_time, 3072, 1);
  headless_.PushKey("S", false);
  app.pump.PumpKeys();
  EXPECT_EQ(human.key_down[1], 0) << "the release is seen between frames too";
}

}  // namespace
}  // namespace tam

namespace tam {
namespace {

// Unplayed notes of a chart become Misses as in mix play: once the clock is more than 360 ticks
// past a note that no press hit, the Miss count rises, the combo breaks and "Miss" is shown; the
// result screen counts them. The chart: eight key-1 notes (lane 1) a beat apart from tick 3072.
TEST_F(GameBmxStageTest, EveryUnplayedNoteOfAChartBecomesAMiss361TicksAfterIt) {
  const struct {
    const char* what;
    int pressed;  // the first notes pressed on time; the others are left
  } cases[] = {{"none pressed", 0}, {"the first three pressed", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start("#00111:01010101\n#00211:01010101\n", 1);
    App& app = headless_.app();
    const SongTrack& human = *app.music->human_track;
    const int key = static_cast<int>(app.settings.lane_keys[1]);
    for (int n = 0; n < c.pressed; ++n) {
      ASSERT_TRUE(Until([&] { return game_->HeardClock() >= 3072 + 768 * n; }, 600));
      app.keys.Set(key, true);
      headless_.Iterate();
      app.keys.Set(key, false);
      headless_.Iterate();
    }
    ASSERT_EQ(human.hit_count, c.pressed);
    ASSERT_EQ(human.combo.Get(), c.pressed);
    // Each Miss comes in the first frame more than 360 ticks past its note.
    int misses = 0;
    bool miss_shown = false;
    int32_t previous = game_->HeardClock();
    headless_.IterateUntil(
        [&] {
          if (!OnStage()) return true;
          if (human.miss_count != misses) {
            EXPECT_EQ(human.miss_count, misses + 1) << "one at a time";
            const int32_t note = 3072 + 768 * (c.pressed + misses);
            EXPECT_GT(game_->HeardClock() - note, 360);
            EXPECT_LE(previous - note, 360) << "not a frame later";
            EXPECT_EQ(human.combo.Get(), 0);
            EXPECT_EQ(human.hit_text, "Hit");
            misses = human.miss_count;
          }
          if (human.judgement_text == "Miss" && game_->HeardClock() - human.last_judgement_time < 1000)
            miss_shown = true;
          previous = game_->HeardClock();
          return false;
        },
        60 * 12);
    EXPECT_TRUE(miss_shown);
    ASSERT_EQ(app.current_stage, app.stages[STAGE_POST].get()) << "the chart ended";
    EXPECT_EQ(human.miss_count, 8 - c.pressed) << "the result screen's count";
    EXPECT_EQ(human.hit_count, c.pressed);
    EXPECT_EQ(human.good_count + human.fault_count, 0);
    EXPECT_EQ(human.last_judgement_kind, JudgementKind::kMiss);
  }
}

}  // namespace
}  // namespace tam

namespace tam {
namespace {

// The demonstration player presses each note at its own moment, between frames, as a player's
// keys are judged: on a chart whose notes fall anywhere between frames (sevenths, fifths and
// thirds of measures at 137 beats a minute, a tempo change, two notes of one lane 32 ticks
// apart, chords), every note is a 15-point Hit and the score is the chart's maximum.
TEST_F(GameBmxStageTest, ADemonstrationOfAChartOffTheFrameGridScoresEveryNoteHitAndClean) {
  const std::string body =
      "#00111:01010101010101\n#00112:0001000100\n#00113:000001\n#00114:01000000000001\n"
      "#00211:0101" + std::string(2 * 94, '0') + "\n"
      "#00215:0101\n#00216:000101\n#00203:AD\n#00201:0000010000000000\n"
      "#00311:0001000001\n#00312:0001000001\n#00313:01000000000000\n#00314:00000001\n#00315:000001\n";
  Start(body, 1, 137);
  App& app = headless_.app();
  app.autoplay = true;
  const SongTrack& human = *app.music->human_track;
  const int notes = static_cast<int>(CountBmxLaneEvents(*app.key_sound_library));
  ASSERT_EQ(notes, 25);
  ASSERT_TRUE(headless_.IterateUntil([&] { return !OnStage(); }, 60 * 20));
  EXPECT_EQ(human.hit_count, notes);
  EXPECT_EQ(human.clean_hit_count, notes);
  EXPECT_EQ(human.good_count + human.fault_count + human.miss_count, 0);
  EXPECT_EQ(human.score.Get(), human.max_score);
}

}  // namespace
}  // namespace tam
