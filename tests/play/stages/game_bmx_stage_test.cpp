// The play screen of Be-Music Script charts on the real program, headless on the test clock: a
// chart and its key sounds written by the test, loaded as the loading screen loads them.
#include "play/stages/game_bmx_stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/pad_receiver.h"
#include "play/bmx_play.h"
#include "res/temp_directory.h"
#include "results/post_stage.h"
#include "shell/app.h"
#include "song/bms/key_sound_library.h"
#include "song/bms_entry.h"
#include "song/key_sound_slots.h"
#include "song/tam_music.h"
#include "sound/ear_ds.h"
#include "sound/wav_fixture.h"
#include "sound/wave_sound.h"
#include "support/headless_app.h"
#include "tools/real_looking_charts.h"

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
  // Writes a chart at `bpm` with key sounds 01..`sounds` (0.3 s each, or `seconds`: a square
  // wave of 64 samples a period at 44.1 kHz) and `body`, loads it as the loading screen does and
  // enters the play screen.
  void Start(const std::string& body, int sounds, int bpm = 120, double seconds = 0.3) {
    std::string chart = "#TITLE Test Chart\n#PLAYLEVEL 3\n#BPM " + std::to_string(bpm) + "\n";
    for (int i = 1; i <= sounds; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "s%02d.wav", i);
      std::vector<uint8_t> data(2 * static_cast<size_t>(seconds * 44100));
      for (size_t k = 0; k < data.size(); k += 2) data[k + 1] = static_cast<uint8_t>((k / 2) % 64 < 32 ? 0x20 : 0xE0);
      test::WavParams params;
      params.rate = 44100;
      const std::vector<uint8_t> wav = test::MakeWav(params, data);
      std::ofstream(dir_.Path() + name, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), wav.size());
      char line[32];
      std::snprintf(line, sizeof line, "#WAV%02d %s\n", i, name);
      chart += line;
    }
    std::ofstream(dir_.Path() + "test.bms", std::ios::binary) << chart << body;
    Load(dir_.Path() + "test.bms");
  }
  // Loads the chart at `path` as the loading screen does and enters the play screen.
  void Load(const std::string& path) {
    chart_.path = path;
    chart_.level = 3;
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

// A latency setting keeps the heard clock, where the notes stand, behind the stage's clock, which
// reaches the events and plays their sounds: every note is drawn where it stands until the heard
// clock reaches it, and a long note is drawn held, from the line up, only once its head is heard.
TEST_F(GameBmxStageTest, WithALatencySettingEveryNoteIsDrawnUntilItIsHeardAtTheLine) {
  App& app = headless_.app();
  app.settings.latency_ms = 250;
  // Key 1 (lane 1): sixteenths through measure 1; key 3 (lane 3): a long note over measure 2.
  std::string sixteenths;
  for (int i = 0; i < 16; ++i) sixteenths += "01";
  Start("#00111:" + sixteenths + "\n#00253:0101\n", 1);
  const KeySoundLibrary& library = *app.key_sound_library;
  ASSERT_EQ(library.EventCount(), 17);
  const int32_t head = library.EventTime(16), end = library.EventEndTime(16);
  const int speed = std::max<int>(1, app.settings.speed);
  int frames_between = 0, frames_held = 0;
  headless_.Iterate();  // the first frame draws
  ASSERT_TRUE(Until(
      [&] {
        const int32_t heard = game_->HeardClock();
        bool between = false;
        for (int i = 0; i < library.EventCount(); ++i) {
          const int32_t time = library.EventTime(i);
          if (time <= heard) continue;
          between = between || time <= game_->Clock();
          const int d = (time - heard) / speed;
          if (d > static_cast<int>(kBmxFieldLayout.max_distance)) break;
          const int lane = BmxEventLane(library, i);
          const auto& drawn = game_->DrawnNotes();
          const bool found = std::any_of(drawn.begin(), drawn.end(), [&](const NoteSprite& s) {
            return s.kind == NoteSprite::Kind::kNote && s.lane == lane && s.y == kBmxFieldLayout.note_base_y - d;
          });
          EXPECT_TRUE(found) << "event " << i << " at " << time << ", heard " << heard << ", clock " << game_->Clock();
        }
        frames_between += between ? 1 : 0;
        const auto& held = game_->DrawnHeldNotes();
        const bool body = std::any_of(held.begin(), held.end(), [](const NoteSprite& s) {
          return s.kind == NoteSprite::Kind::kHoldBody && s.lane == 3;
        });
        EXPECT_EQ(body, heard >= head && heard < end) << "heard " << heard;
        frames_held += body ? 1 : 0;
        return heard > end + 96;
      },
      60 * 10));
  EXPECT_GT(frames_between, 30) << "notes between the heard clock and the stage's";
  EXPECT_GT(frames_held, 30);
}

// The play screen shows a chart under the name the chart list gives it: its #TITLE, or without
// one its file name (the loading, play and result screens showed a blank title).
TEST_F(GameBmxStageTest, AChartIsShownUnderItsTitleOrWithoutOneItsFileName) {
  const struct {
    const char* file;
    const char* header;
    const char* shown;
  } cases[] = {
      {"titled.bms", "#TITLE Test Chart\n", "Test Chart"},
      {"untitled.bms", "", "untitled.bms"},
      {"blank title.bme", "#TITLE \n#ARTIST Someone\n", "blank title.bme"},
  };
  App& app = headless_.app();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::ofstream(dir_.Path() + c.file, std::ios::binary) << c.header << "#PLAYLEVEL 3\n#BPM 120\n#00111:01\n";
    Load(dir_.Path() + c.file);
    EXPECT_EQ(app.music->title, c.shown) << "the loading and result screens' title";
    EXPECT_EQ(game_->Screen().Title().text, c.shown);
    EXPECT_TRUE(game_->Screen().Title().whole);
    app.ChangeStage(STAGE_SELECT, Fade::kNo);
  }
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

// Pixels of `colour` in a rectangle of the page last shown.
int PixelsOf(const App& app, uint8_t colour, int left, int top, int right, int bottom) {
  const platform::Surface& shown = app.display->FrontPage();
  int count = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) count += shown.At(x, y) == colour ? 1 : 0;
  return count;
}

// A chart with notes on keys 6 and 7 is played on all seven lanes, keys 1 to 7 from left to right;
// its turntable is no note: the game plays its key sound at its time, as it plays the background,
// and the play screen and the result screen say "AUTO SCRATCH". A five-key chart keeps the
// turntable on the leftmost lane and says nothing of it.
TEST_F(GameBmxStageTest, ASevenKeyChartPlaysItsKeysOnSevenLanesAndTheGameItsTurntable) {
  const struct {
    const char* what;
    std::string body;
    int lanes;       // notes per measure, one on each lane from 0 on
    bool seven_keys;
  } cases[] = {
      // Keys 1..7 at the eighths of measures 1 and 2, each with its own key sound; the turntable
      // (sound 8) at every quarter.
      {"seven keys",
       "#00111:0100000000000000\n#00112:0002000000000000\n#00113:0000030000000000\n#00114:0000000400000000\n"
       "#00115:0000000005000000\n#00118:0000000000060000\n#00119:0000000000000700\n#00116:08080808\n"
       "#00211:01\n#00212:0002\n#00213:000003\n#00214:00000004\n#00215:0000000005\n#00218:000000000006\n"
       "#00219:00000000000007\n#00216:08080808\n",
       7, true},
      {"five keys and the turntable",
       "#00116:0100000000000000\n#00111:0002000000000000\n#00112:0000030000000000\n#00113:0000000400000000\n"
       "#00114:0000000005000000\n#00115:0000000000060000\n#00216:01\n#00211:0002\n#00212:000003\n"
       "#00213:00000004\n#00214:0000000005\n#00215:000000000006\n",
       6, false},
  };
  App& app = headless_.app();
  app.autoplay = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.body, 8);
    const KeySoundLibrary& library = *app.key_sound_library;
    std::vector<int32_t> scratch_ticks;
    for (int i = 0; i < library.EventCount(); ++i)
      if (IsAutoScratch(library, i)) scratch_ticks.push_back(library.EventTime(i));
    EXPECT_EQ(scratch_ticks.size(), c.seven_keys ? 8u : 0u);
    EXPECT_EQ(app.music->human_track->max_score, 15 * 2 * c.lanes) << "the turntable's sounds are no notes";

    // Every lane gets its notes; the game's turntable sound starts in the first frame past its tick.
    const CWaveSound* scratch = app.music->key_sounds.At(c.seven_keys ? 8 : 1);
    ASSERT_NE(scratch, nullptr);
    std::set<int> lanes_drawn;
    size_t scratch_started = 0;
    bool was_playing = false;
    uint32_t last_position = 0;
    int32_t previous = game_->Clock();
    int auto_scratch_pixels = 0;
    ASSERT_TRUE(Until(
        [&] {
          for (const NoteSprite& s : game_->DrawnNotes()) lanes_drawn.insert(s.lane);
          auto_scratch_pixels = std::max(auto_scratch_pixels, PixelsOf(app, GameBmxStage::kTextColor, 10, 380, 190, 402));
          // A start: the sound plays from (near) its beginning again.
          uint32_t position = 0, write = 0;
          scratch->Buffer().GetCurrentPosition(&position, &write);
          const bool playing = scratch->Buffer().IsPlaying();
          const bool started = playing && (!was_playing || position < last_position);
          last_position = position;
          if (c.seven_keys && started && scratch_started < scratch_ticks.size()) {
            EXPECT_GE(game_->Clock(), scratch_ticks[scratch_started]) << "sound " << scratch_started;
            EXPECT_LT(previous, scratch_ticks[scratch_started]) << "sound " << scratch_started;
            ++scratch_started;
          }
          was_playing = playing;
          previous = game_->Clock();
          return game_->Clock() > 3 * 3072;
        },
        60 * 8));
    EXPECT_EQ(lanes_drawn.size(), static_cast<size_t>(c.lanes));
    EXPECT_EQ(*lanes_drawn.rbegin(), c.lanes - 1);
    EXPECT_EQ(scratch_started, scratch_ticks.size());
    const SongTrack& human = *app.music->human_track;
    EXPECT_EQ(human.hit_count, 2 * c.lanes) << "the demonstration pressed every lane's notes, and only those";
    EXPECT_EQ(human.good_count + human.fault_count, 0);
    if (c.seven_keys) {
      EXPECT_GT(auto_scratch_pixels, 100) << "AUTO SCRATCH on the panel beside the field";
    } else {
      EXPECT_EQ(auto_scratch_pixels, 0);
    }

    app.ChangeStage(STAGE_POST, Fade::kNo);
    auto* post = static_cast<PostStage*>(app.current_stage);
    ASSERT_EQ(app.current_stage, app.stages[STAGE_POST].get());
    EXPECT_EQ(post->ShowsAutoScratch(), c.seven_keys);
    headless_.Iterate();
    const int result_pixels = PixelsOf(app, PostStage::kTextColor, 520, 270, 632, 284);
    if (c.seven_keys) {
      EXPECT_GT(result_pixels, 40) << "AUTO SCRATCH under the judgement counts";
    } else {
      EXPECT_EQ(result_pixels, 0);
    }
  }
}

// The demonstration player holds a long note from its head to its end: head and release are both
// Hits and pay the hold bonus; while it is held its body stands from the line up to the tail.
TEST_F(GameBmxStageTest, TheDemonstrationHoldsALongNoteToItsEnd) {
  const struct {
    const char* what;
    const char* body;
  } cases[] = {
      // Key 3 (lane 3) from 3072 to 4608 and key 1 (lane 1) from 4608 to 6144: 1536 ticks each.
      {"channel-5x pairs", "#00153:0101\n#00151:0002\n#00251:02\n"},
      {"#LNOBJ", "#LNOBJ 09\n#00113:0109\n#00111:0002\n#00211:09\n"},
  };
  App& app = headless_.app();
  app.autoplay = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.body, 9);
    const SongTrack& human = *app.music->human_track;
    EXPECT_EQ(human.max_score, 4 * 15 + 2 * 12);
    bool held_seen = false;
    ASSERT_TRUE(Until(
        [&] {
          if (game_->HeardClock() > 3072 + 100 && game_->HeardClock() < 4608 - 100) {
            EXPECT_NE(human.key_down[3], 0) << "held through the long note";
            for (const NoteSprite& s : game_->DrawnHeldNotes())
              if (s.lane == 3 && s.kind == NoteSprite::Kind::kHoldBody) held_seen = true;
          }
          return game_->Clock() > 6144 + 200;
        },
        60 * 8));
    EXPECT_TRUE(held_seen);
    EXPECT_EQ(human.good_count, 0);
    EXPECT_EQ(human.fault_count, 0);
    EXPECT_EQ(human.hit_count, 4);
    EXPECT_EQ(human.bonus_total, 2 * 12);
    EXPECT_GE(human.score.Get(), human.max_score - 2) << "a release up to a frame late scores 14";
  }
}

// The chart's clock from its tempo map: charts with extended, fractional and sudden tempos and
// with stops, played on the test clock, each note pressed (between frames) when the chart says it
// is heard, as worked out here from its beats.
class ChartTimeTest : public GameBmxStageTest {
 protected:
  // Starts the chart and remembers when its zero comes on the test clock.
  void StartChart(const std::string& body, int sounds = 1) {
    Start(body, sounds);
    App& app = headless_.app();
    zero_ = headless_.clock().NowMicros() + static_cast<uint64_t>(game_->ChartLeadIn().micros);
    latency_ = static_cast<uint64_t>(app.sound->OutputLatencyMicros() + int64_t{app.settings.latency_ms} * 1000);
  }
  // The test clock's moment `micros` after the chart's zero, as the engine runs it and as it is heard.
  uint64_t Engine(double micros) const { return zero_ + static_cast<uint64_t>(std::llround(micros)); }
  uint64_t Heard(double micros) const { return Engine(micros) + latency_; }
  // Frames while one more would not read the clock at `until` or later; last_read_ is when the
  // last of them read it (a frame reads the clock as it begins).
  void FramesUntil(uint64_t until) {
    ASSERT_TRUE(Until(
        [&] {
          const uint64_t now = headless_.clock().NowMicros();
          if (now + kFrameMicros > until) return true;
          last_read_ = now;
          return false;
        },
        100000));
  }
  // Microseconds from the chart's zero heard at the last frame's reading.
  double HeardAtLastRead() const { return static_cast<double>(last_read_) - static_cast<double>(zero_ + latency_); }
  // Lane 1 (S) pressed and released at `at` on the test clock, between frames; answers the
  // points of its judgement (nullopt when it was not judged).
  std::optional<int> PressLane1At(uint64_t at) {
    App& app = headless_.app();
    const SongTrack& human = *app.music->human_track;
    const int judged = human.hit_count + human.good_count + human.fault_count;
    app.IdleUntil(at);
    headless_.PushKey("S", true);
    app.pump.PumpKeys();
    headless_.PushKey("S", false);
    app.pump.PumpKeys();
    if (human.hit_count + human.good_count + human.fault_count == judged) return std::nullopt;
    return human.points.Get();
  }

  static constexpr uint64_t kFrameMicros = 16'667;
  uint64_t zero_ = 0;
  uint64_t latency_ = 0;
  uint64_t last_read_ = 0;
};

double Lasting(double ticks, double bpm) { return ticks * 60e6 / (bpm * 768); }

// 40000 and 65535.9999 beats a minute for 40 measures after the first: the clock runs through them
// at that tempo, the tempo is shown whole, a note in them is judged, and the chart ends on time.
TEST_F(ChartTimeTest, TemposPast32767ArePlayedNotesInThemJudgedAndTheEndIsOnTime) {
  const struct {
    const char* tempo;
    double bpm;
    const char* shown;
  } cases[] = {{"40000", 40000, "Tempo 40000"}, {"65535.9999", 65535.9999, "Tempo 65535"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tempo);
    // The tempo from measure 1 (tick 3072) to 41, 120 again after; lane-1 notes in measures 2 and 42.
    StartChart(std::string("#BPM 120\n#BPM01 ") + c.tempo + "\n#BPM02 120\n#00108:01\n#04108:02\n#00211:01\n#04211:01\n");
    ASSERT_EQ(game_->ChartLeadIn().ticks, 0);
    const double fast = Lasting(40 * 3072, c.bpm);
    // The note of measure 2, pressed when it is heard: a clean Hit.
    const double second = 2e6 + Lasting(3072, c.bpm);
    FramesUntil(Heard(second) - 1000);
    EXPECT_EQ(PressLane1At(Heard(second)), 15);
    EXPECT_NEAR(headless_.app().music->human_track->last_judgement_time, 2 * 3072, 1);
    // Halfway through the fast measures the tempo is shown whole, and a frame's clock is the
    // tick of its moment at that tempo.
    FramesUntil(Heard(2e6 + fast / 2));
    EXPECT_EQ(game_->TempoText(), c.shown);
    EXPECT_NEAR(game_->HeardClock(), 3072 + (HeardAtLastRead() - 2e6) / Lasting(1, c.bpm), 2);
    // The note of measure 42 pressed when it is heard: a clean Hit (the one in measure 2 has passed).
    FramesUntil(Heard(2e6 + fast + 2e6) - 1000);
    EXPECT_EQ(PressLane1At(Heard(2e6 + fast + 2e6)), 15);
    EXPECT_NEAR(headless_.app().music->human_track->last_judgement_time, 42 * 3072, 1);
    // The chart ends a beat after its last note: in the first frame whose clock is past it.
    const uint64_t end = Engine(2e6 + fast + 2.5e6);
    ASSERT_TRUE(headless_.IterateUntil(
        [&] {
          if (game_->Clock() > game_->SongEnd()) return true;
          last_read_ = headless_.clock().NowMicros();
          return false;
        },
        600));
    EXPECT_FALSE(OnStage()) << "it left";
    EXPECT_GE(last_read_, end);
    EXPECT_LT(last_read_, end + kFrameMicros);
  }
}

// Fractional tempos are played exactly: the last note of a chart some two minutes long, pressed
// when its beat falls, is a clean Hit (at the whole tempo it would be a third of a second off).
TEST_F(ChartTimeTest, FractionalTemposDoNotDriftOverMinutes) {
  const struct {
    const char* tempo;
    double bpm;
    int measures;
    const char* shown;
  } cases[] = {{"174.5", 174.5, 90, "Tempo 175"}, {"75.5", 75.5, 40, "Tempo 76"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tempo);
    std::string body = std::string("#BPM ") + c.tempo + "\n";
    for (int m = 1; m <= c.measures; ++m) {
      char line[32];
      std::snprintf(line, sizeof line, "#%03d11:01\n", m);
      body += line;
    }
    StartChart(body);
    EXPECT_EQ(game_->TempoText(), c.shown);
    const double due = Lasting(c.measures * 3072.0, c.bpm);
    ASSERT_GT(due, 110e6) << "minutes of chart time";
    // Time passes without frames, then a few frames move the stage's cursor up to the note.
    headless_.app().IdleUntil(Heard(due) - 200'000);
    FramesUntil(Heard(due) - 3000);
    EXPECT_EQ(PressLane1At(Heard(due)), 15);
    EXPECT_NEAR(headless_.app().music->human_track->last_judgement_time, c.measures * 3072, 1);
  }
}

// A change from 240 to 8 beats a minute between two frames takes effect at its tick: the note
// 48 ticks after it (0.47 s at 8) and a background sound with it come at their time.
TEST_F(ChartTimeTest, ASuddenTempoChangeLosesNoTime) {
  // Measure 2 in 128ths: the change to 8 at 1/128 (tick 6168, 7.8 ms after the frame at 2 s
  // could read it), the note and the background sound at 3/128 (tick 6216).
  auto at_128th = [](int slot, const char* value) {
    std::string data(256, '0');
    data.replace(2 * slot, 2, value);
    return data;
  };
  App& app = headless_.app();
  StartChart("#BPM 240\n#BPM01 8\n#00208:" + at_128th(1, "01") + "\n#00211:" + at_128th(3, "01") + "\n#00201:" +
                 at_128th(3, "02") + "\n",
             2);
  const double due = Lasting(6168, 240) + Lasting(48, 8);
  const CWaveSound* background = app.music->key_sounds.At(2);
  ASSERT_NE(background, nullptr);
  // Up to the note's moment the background sound with it waits; the note pressed then is a
  // clean Hit at its tick.
  ASSERT_TRUE(Until(
      [&] {
        EXPECT_FALSE(background->IsPlaying()) << "not before its time";
        return headless_.clock().NowMicros() + kFrameMicros > std::min(Engine(due), Heard(due) - 1000);
      },
      600));
  EXPECT_EQ(game_->Tempo(), 8);
  EXPECT_EQ(PressLane1At(Heard(due)), 15);
  EXPECT_NEAR(app.music->human_track->last_judgement_time, 6216, 1);
  // The first frame whose clock has reached the background sound starts it.
  FramesUntil(Engine(due) + kFrameMicros);
  EXPECT_GE(last_read_, Engine(due));
  EXPECT_TRUE(background->IsPlaying());
}

// A long note's release is timed as a press is: its time off the note's end, at the chart's exact
// tempo there (past what the song object's tempo can hold).
TEST_F(ChartTimeTest, ALongNotesReleaseIsTimedAtTheExactTempoOfItsEnd) {
  // The first measure at 120, then 40000 beats a minute: a long note on key 1 from measure 1 to
  // measure 21 (2 s in, 120 ms long), and a note long after it so the chart goes on.
  StartChart("#BPM 120\n#BPM01 40000\n#00108:01\n#00151:01\n#02151:01\n#20011:01\n");
  App& app = headless_.app();
  const SongTrack& human = *app.music->human_track;
  FramesUntil(Heard(2e6) - 3000);
  app.IdleUntil(Heard(2e6));
  headless_.PushKey("S", true);
  app.pump.PumpKeys();
  EXPECT_EQ(human.points.Get(), 15) << "the head, on time";
  const double end = 2e6 + Lasting(20 * 3072, 40000);
  FramesUntil(Heard(end + 50e3) - 3000);
  app.IdleUntil(Heard(end + 50e3));
  headless_.PushKey("S", false);
  app.pump.PumpKeys();
  EXPECT_EQ(human.hit_count, 2);
  EXPECT_EQ(human.points.Get(), 13) << "50 ms late is 10 error units at any tempo";
}

// During a stop the notes stand where they are and the clock that judges waits; then both go on.
TEST_F(ChartTimeTest, AStopFreezesTheNotesAndTheJudgingClockThenBothResume) {
  // At 120: a stop of a whole note (2 s) at measure 2 (heard at 4 s), lane-1 notes there and in
  // measures 3 and 4.
  StartChart("#BPM 120\n#STOP01 192\n#00209:01\n#00211:01\n#00311:01\n#00411:01\n");
  FramesUntil(Heard(4.1e6));
  const std::vector<NoteSprite> standing = game_->DrawnNotes();
  ASSERT_FALSE(standing.empty());
  const int32_t stopped_at = game_->HeardClock();
  EXPECT_EQ(stopped_at, 2 * 3072);
  int frames = 0;
  ASSERT_TRUE(Until(
      [&] {
        if (headless_.clock().NowMicros() + kFrameMicros > Heard(5.9e6)) return true;
        EXPECT_EQ(game_->HeardClock(), stopped_at);
        EXPECT_EQ(game_->DrawnNotes(), standing) << "the notes stand in the stop";
        ++frames;
        return false;
      },
      600));
  EXPECT_GT(frames, 100);
  // Half a second after the stop the clock is a beat further, the notes lower.
  FramesUntil(Heard(6.5e6));
  EXPECT_NEAR(game_->HeardClock(), 2 * 3072 + (HeardAtLastRead() - 6e6) / Lasting(1, 120), 1);
  ASSERT_FALSE(game_->DrawnNotes().empty());
  EXPECT_GT(game_->DrawnNotes().front().y, standing.front().y + 60);
  // Measure 3's note is heard at 4 + 2 + 2 s: a clean Hit then.
  FramesUntil(Heard(8e6) - 3000);
  EXPECT_EQ(PressLane1At(Heard(8e6)), 15);
  EXPECT_NEAR(headless_.app().music->human_track->last_judgement_time, 3 * 3072, 1);
}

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
  const int notes = CountBmxNotes(*app.key_sound_library).notes;
  ASSERT_EQ(notes, 25);
  ASSERT_TRUE(headless_.IterateUntil([&] { return !OnStage(); }, 60 * 20));
  EXPECT_EQ(human.hit_count, notes);
  EXPECT_EQ(human.clean_hit_count, notes);
  EXPECT_EQ(human.good_count + human.fault_count + human.miss_count, 0);
  EXPECT_EQ(human.score.Get(), human.max_score);
}

// The charts chartgen makes as real packs have them (fractional tempos, a glide, 300, warps past
// 32767, stops, long notes of both kinds, seven keys and the game's turntable, key sounds in
// sub-folders), played by the demonstration: every note and every long note's release a clean
// Hit, nothing else, and the chart's highest score (every hold bonus paid in full).
TEST_F(GameBmxStageTest, ADemonstrationOfEachRealLookingChartIsFlawless) {
  App& app = headless_.app();
  app.autoplay = true;
  // Without a latency setting, and with one longer than the time between two notes of a lane
  // (the stage's event cursor then runs ahead of the heard clock that presses are judged at).
  for (const int latency_ms : {0, 250}) {
    for (const tools::testing::RealLookingChart& chart : tools::testing::RealLookingCharts()) {
      SCOPED_TRACE(std::string(chart.what) + ", latency " + std::to_string(latency_ms) + " ms");
      app.settings.latency_ms = latency_ms;
      tools::testing::TempDir made;
      const std::string path = tools::testing::MakeRealLookingChart(made, chart);
      ASSERT_FALSE(path.empty()) << "chartgen failed: " << made.Path("chartgen.log");
      Load(path);
      const KeySoundLibrary& library = *app.key_sound_library;
      const ChartNoteCounts counts = CountBmxNotes(library);
      ASSERT_GT(counts.long_notes, 0u);
      for (int n = 1; n <= 1295; ++n) {
        if (library.KeySoundUsed(n)) {
          EXPECT_NE(app.music->key_sounds.At(n), nullptr) << "key sound " << n << " loaded";
        }
      }
      const SongTrack& human = *app.music->human_track;
      ASSERT_TRUE(headless_.IterateUntil([&] { return !OnStage(); }, 60 * 60));
      EXPECT_EQ(human.hit_count, static_cast<int>(counts.notes + counts.long_notes)) << "every head and release";
      EXPECT_EQ(human.clean_hit_count, human.hit_count);
      EXPECT_EQ(human.good_count, 0);
      EXPECT_EQ(human.fault_count, 0);
      EXPECT_EQ(human.miss_count, 0);
      EXPECT_EQ(human.score.Get(), human.max_score) << "every hold bonus and combo bonus paid";
    }
  }
}

}  // namespace
}  // namespace tam

namespace tam {
namespace {

// The sign changes of the left channel in `frames` frames from `from` of an interleaved capture.
int SignChanges(const std::vector<float>& stereo, size_t from, size_t frames) {
  int changes = 0;
  for (size_t i = from + 1; i < from + frames && 2 * i < stereo.size(); ++i)
    if ((stereo[2 * i] > 0) != (stereo[2 * i - 2] > 0)) ++changes;
  return changes;
}

// A chart practised at 75 % plays its background sounds where the slower clock reaches them: each
// a third later in time than at full speed, at its own pitch (the square wave's period).
TEST_F(GameBmxStageTest, AChartPractisedAt75PercentKeepsItsSoundsInTime) {
  App& app = headless_.app();
  struct Run {
    std::vector<double> starts;  // seconds from the chart's zero at which each sound began
    int crossings = 0;           // of the first sound's first tenth of a second
  };
  std::map<int, Run> runs;
  for (const int percent : {100, 75}) {
    SCOPED_TRACE(percent);
    if (OnStage()) app.ChangeStage(STAGE_SELECT, Fade::kNo);
    app.music->practice = {true, percent, false};
    std::vector<float> heard;
    platform::AudioDevice& device = *app.sound->Device();
    uint64_t heard_from = 0;
    device.SetOutputTap([&](const float* samples, size_t frames, uint64_t first_frame) {
      if (heard.empty()) heard_from = first_frame;
      heard.insert(heard.end(), samples, samples + 2 * frames);
    });
    // Background sounds at measure 1's start and its half, and halfway into measure 2 after a
    // change to 180 beats a minute at its start.
    Start("#00101:0102\n#00203:B4\n#00201:0003\n", 3);
    const uint64_t zero = headless_.clock().NowMicros();  // no lead-in: the chart starts at once
    Run& run = runs[percent];
    std::vector<bool> started(4, false);
    ASSERT_TRUE(Until([&] {
      for (int n = 1; n <= 3; ++n) {
        const CWaveSound* sound = app.music->key_sounds.At(n);
        if (started[n] || !sound || !sound->IsPlaying()) continue;
        started[n] = true;
        run.starts.push_back(static_cast<double>(headless_.clock().NowMicros() - zero) / 1e6);
      }
      return run.starts.size() == 3;
    }, 2000));
    device.SetOutputTap(nullptr);
    const size_t onset = static_cast<size_t>((run.starts[0] * 1e6 + static_cast<double>(zero - app.offline_audio_start)) *
                                             device.Rate() / 1e6) - heard_from;
    run.crossings = SignChanges(heard, onset + 960, device.Rate() / 10);
    EXPECT_EQ(app.music->key_sounds.At(1)->Volume(), app.sound->Volume());
  }
  // The chart's moments: 2 s and 3 s at 120, then two measures at 120 and half of one at 180.
  const std::vector<double> at_full = {2.0, 3.0, 4.0 + 2.0 / 3.0};
  // Each begins in the frame that reaches its moment, seen by the check after that frame: within
  // two frames after it.
  constexpr double kTwoFrames = 2.0 / 60.0 + 0.002;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_GE(runs[100].starts[i], at_full[i] - 0.001) << i;
    EXPECT_LE(runs[100].starts[i], at_full[i] + kTwoFrames) << i;
    EXPECT_GE(runs[75].starts[i], at_full[i] / 0.75 - 0.001) << i << ": a third later";
    EXPECT_LE(runs[75].starts[i], at_full[i] / 0.75 + kTwoFrames) << i << ": a third later";
  }
  // 44100 / 64 = 689 Hz: about 138 sign changes in a tenth of a second, at either speed.
  EXPECT_NEAR(runs[100].crossings, 138, 3);
  EXPECT_NEAR(runs[75].crossings, runs[100].crossings, 2) << "the samples keep their pitch";
}

// A loop over bar 2 of a chart (its measure 1) jumps back with its notes judged again, the
// background sound that began in bar 1 and lasts into the loop played on from where it would be,
// and each pass counted.
TEST_F(GameBmxStageTest, AChartsLoopJumpsBackToItsBarWithItsLongBackgroundSoundPlayingOn) {
  App& app = headless_.app();
  app.autoplay = true;
  app.music->practice = {true, 100, false};
  // A four-second sound at tick 0 (bar 1), notes of another sound each beat of bar 2 (key 1).
  Start("#00001:01\n#00111:02020202\n#00211:02\n", 2, 120, 4.0);
  ASSERT_TRUE(Until([&] { return game_->HeardClock() >= 3072 + 100; }, 600));
  game_->OnKeyDown(0x4300);  // F9: the loop begins with bar 2
  game_->OnKeyDown(0x4400);  // F10: and ends with it
  ASSERT_TRUE(Until([&] { return game_->Jumps() == 1; }, 600));
  headless_.Iterate();
  EXPECT_EQ(game_->DrawnNotes().size(), 4u) << "the bar's notes fall again";
  const CWaveSound* sound = app.music->key_sounds.At(1);
  ASSERT_NE(sound, nullptr);
  EXPECT_TRUE(sound->IsPlaying()) << "the bar-1 sound plays on in the loop";
  uint32_t play = 0, write = 0;
  sound->Buffer().GetCurrentPosition(&play, &write);
  // Bar 1 lasts 2 s at 120: the sound plays on from 2 s in (16-bit mono at 44.1 kHz).
  EXPECT_NEAR(play / 2.0 / 44100.0, 2.0, 0.05);
  ASSERT_TRUE(Until([&] { return game_->Jumps() == 2; }, 600));
  EXPECT_EQ(game_->Shown().last_pass->notes, 4);
  EXPECT_EQ(game_->Shown().last_pass->hits, 4) << "every note of the pass judged again, and hit";
  EXPECT_EQ(app.music->human_track->fault_count, 0) << "no press on a note judged before";
  EXPECT_LT(game_->Clock(), 2 * 3072 + 100) << "the chart never went on into bar 3";
}

// The pause stands a chart's clock and its key sounds, and plays them on after a beat.
TEST_F(GameBmxStageTest, APausedChartStandsItsClockAndItsSoundsAndGoesOnAfterABeat) {
  App& app = headless_.app();
  Start("#00101:01\n", 1, 120, 3.0);
  ASSERT_TRUE(Until([&] { return game_->Clock() > 3072 + 300; }, 600));
  game_->OnKeyDown(0x4500);
  headless_.Iterate();
  const int32_t stood = game_->Clock();
  const CWaveSound* sound = app.music->key_sounds.At(1);
  uint32_t paused_at = 0, write = 0;
  sound->Buffer().GetCurrentPosition(&paused_at, &write);
  for (int i = 0; i < 60; ++i) headless_.Iterate();
  uint32_t still = 0;
  sound->Buffer().GetCurrentPosition(&still, &write);
  EXPECT_EQ(game_->Clock(), stood);
  EXPECT_EQ(still, paused_at) << "the background sound waits where it was";
  EXPECT_FALSE(sound->Buffer().IsPlaying());
  game_->OnKeyDown(0x4500);
  for (int i = 0; i < 20; ++i) headless_.Iterate();  // 0.33 s: within the count-in's half second
  EXPECT_EQ(game_->Clock(), stood);
  EXPECT_EQ(game_->Shown().pause, PauseState::kCountingIn);
  for (int i = 0; i < 20; ++i) headless_.Iterate();
  EXPECT_GT(game_->Clock(), stood);
  EXPECT_TRUE(sound->Buffer().IsPlaying()) << "and plays on";
}

}  // namespace
}  // namespace tam
