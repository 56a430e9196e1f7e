// The play state shared by the game stage's frames and the controller thread.
#include "play/play_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/input_event.h"
#include "play/controller_lane_holds.h"
#include "play/judgement.h"
#include "shell/edition.h"
#include "support/play_fixture.h"

namespace tam {
namespace {

using test::FakePlayEngine;
using test::HoldNote;
using test::PlayNote;

constexpr int kSpaceKey = 0x20;  // lane 3 by default
constexpr int kCKey = 0x43;      // lane 2

class PlayStateTest : public ::testing::Test {
 protected:
  PlayStateTest() { f_.Music().soften_accompaniment = 0; }
  void Frame(int32_t clock, uint32_t wall = 0) {
    f_.Engine().SetSongClock(clock);
    auto lock = play_.LockFrame();
    play_.RunFrame(lock, keys_, holds_, wall);
  }
  test::PlayFixture f_;
  PlayState play_{f_.Music(), f_.Engine(), kEdition10P};
  platform::KeyStateTable keys_;
  ControllerLaneHolds holds_;
};

TEST_F(PlayStateTest, AFrameReadsTheSongClockOnceThenPollsTheKeysThenAdvancesTheParts) {
  SongTrack& t = f_.SetHumanPart({PlayNote(768, 3), PlayNote(1536, 3)});
  f_.Music().tracks[1].events = {PlayNote(768, 0)};
  play_.EnterGame();
  Frame(700);
  EXPECT_EQ(f_.Music().song_clock, 700);
  keys_.Set(kSpaceKey, true);
  Frame(768, 5000);
  // The press came before the scheduler moved past the note, and was judged at that clock.
  EXPECT_EQ(t.nearest_event[3], 0);
  EXPECT_EQ(t.points.Get(), 15);
  EXPECT_EQ(t.last_judgement_time, 768);
  EXPECT_EQ(t.key_down_time[3], 5000u);
  EXPECT_EQ(t.cursor, 1u);
  const auto sent = f_.Engine().Take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].note.note, 63) << "the player's note first";
  EXPECT_EQ(sent[1].note.note, 60) << "then the accompaniment";
  auto lock = play_.LockFrame();
  // The press lit part 1's meter (its note's lane code) with 115, less one frame's decay.
  EXPECT_EQ(play_.HighestLevel(lock), 111);
}

TEST_F(PlayStateTest, PressesCountOnlyWhileTheGameIsCurrent) {
  SongTrack& t = f_.SetHumanPart({PlayNote(768, 3)});
  play_.OnPadKeyDown(3, 5);
  EXPECT_EQ(t.key_down[3], 0);
  EXPECT_TRUE(f_.Engine().Take().empty());
  play_.OnPadKeyUp(3);
  play_.EnterGame();
  keys_.Set(kSpaceKey, true);
  Frame(768);
  EXPECT_EQ(t.hit_count, 1);
  play_.LeaveGame();
  keys_.Set(kSpaceKey, false);
  play_.OnPadKeyUp(3);
  EXPECT_EQ(t.key_down[3], 1) << "the stage ignores the device once it has left";
}

TEST_F(PlayStateTest, ALanePressedOnTheDeviceAndTheKeyboardIsJudgedOnceAndHeldUntilTheDeviceLetsGo) {
  SongTrack& t = f_.SetHumanPart({HoldNote(768, 2, 1536)});
  play_.EnterGame();
  Frame(760);
  play_.OnPadKeyDown(2, 13);
  keys_.Set(kCKey, true);
  Frame(768);
  EXPECT_EQ(t.hit_count, 1);
  EXPECT_EQ(t.lane_slots[2].velocity, 127) << "13 x 7 + 36";
  keys_.Set(kCKey, false);
  Frame(900);
  EXPECT_EQ(t.key_down[2], 1);
  EXPECT_EQ(t.lane_slots[2].velocity, 127) << "the note still sounds";
  f_.Engine().SetSongClock(768 + 1536);
  play_.OnPadKeyUp(2);
  EXPECT_EQ(t.key_down[2], 0);
  EXPECT_EQ(t.hit_count, 2) << "released at the song clock of the call, the hold's end, not the last frame's 900";
  EXPECT_EQ(f_.Engine().Take().back().kind, FakePlayEngine::Kind::kGateOff);
}

TEST_F(PlayStateTest, ADeviceKeyIsJudgedAtTheSongClockOfTheCallNotOfTheLastFrame) {
  SongTrack& t = f_.SetHumanPart({PlayNote(768, 3)});
  play_.EnterGame();
  Frame(745);  // 23 ticks, about 15 ms at 120 beats per minute, before the note
  f_.Engine().SetSongClock(768);
  play_.OnPadKeyDown(3, 5);
  EXPECT_EQ(t.points.Get(), 15);
  EXPECT_EQ(t.last_judgement_time, 768);
  EXPECT_EQ(t.clean_hit_count, 1);
}

// The latency (the device's and the player's setting) shifts judgement and the view by its
// amount: a press heard on the note's start is judged on it.
TEST_F(PlayStateTest, TheLatencyShiftsJudgementAndTheViewByItsAmount) {
  struct Case {
    int64_t latency_micros;
    int32_t engine_clock_at_press;  // the note starts at 768
  };
  const Case cases[] = {{0, 768}, {20'000, 768 + 31}, {-20'000, 768 - 31}, {100'000, 768 + 154}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.latency_micros);
    test::PlayFixture f;
    PlayState play(f.Music(), f.Engine(), kEdition10P);
    SongTrack& t = f.SetHumanPart({PlayNote(768, 3)});
    f.Music().tempo = 120;
    play.SetLatency(c.latency_micros);
    play.EnterGame();
    f.Engine().SetSongClock(700);
    {
      auto lock = play.LockFrame();
      play.RunFrame(lock, keys_, holds_, 0);
      EXPECT_EQ(play.ViewClock(lock), 700 - (c.engine_clock_at_press - 768));
    }
    f.Engine().SetSongClock(c.engine_clock_at_press);
    play.OnLaneKeyDown(3);
    EXPECT_EQ(t.last_judgement_time, 768);
    EXPECT_EQ(t.points.Get(), 15);
  }
}

TEST_F(PlayStateTest, WithoutTheLatencyAPressHeardOnTimeIsJudgedLate) {
  SongTrack& t = f_.SetHumanPart({PlayNote(768, 3)});
  f_.Music().tempo = 120;
  play_.EnterGame();
  Frame(700);
  f_.Engine().SetSongClock(768 + 31);  // 20 ms after the note reached the engine
  play_.OnLaneKeyDown(3);
  EXPECT_EQ(t.last_judgement_time, 768 + 31);
  EXPECT_LT(t.points.Get(), 15);
}

// One play of a part whose notes lie off the frame grid (frames every 26 ticks, about 17 ms at
// 120 beats per minute): each key goes down at its note's start and up 10 ticks later (or at
// its hold's end), between two frames.
struct BetweenFramesCase {
  const char* what;
  bool keys_at_once;  // the key's events are handed over as they are read; else the frames poll
  bool scores_maximum;
};
void PrintTo(const BetweenFramesCase& c, std::ostream* os) { *os << c.what; }

class KeysBetweenFrames : public PlayStateTest, public ::testing::WithParamInterface<BetweenFramesCase> {};

TEST_P(KeysBetweenFrames, EachPressIsJudgedAtItsOwnTime) {
  const BetweenFramesCase& c = GetParam();
  constexpr std::array<int, kLaneCount> kLaneKeys = {0x41, 0x53, 0x43, 0x20, 0x4D, 0x4C, 0xBA};
  std::vector<SongEvent> events;
  for (uint32_t i = 0; i < 60; ++i) {
    const uint32_t start = 1000 + i * 97;
    events.push_back(i % 5 == 4 ? HoldNote(start, static_cast<int>(i % 7), 300) : PlayNote(start, static_cast<int>(i % 7)));
  }
  SongTrack& t = f_.SetHumanPart(events);
  const int32_t maximum = ComputeMaxScore(t, SongKind::kTam);
  struct Action {
    int32_t clock;
    int lane;
    bool down;
  };
  std::vector<Action> actions;
  for (const SongEvent& e : events) {
    actions.push_back({static_cast<int32_t>(e.start), e.lane, true});
    actions.push_back({static_cast<int32_t>(e.start + (e.hold ? e.length : 10)), e.lane, false});
  }
  std::stable_sort(actions.begin(), actions.end(), [](const Action& a, const Action& b) { return a.clock < b.clock; });
  play_.EnterGame();
  size_t next = 0;
  int press_and_release_between_frames = 0;
  int on_the_frame_grid = 0;
  for (int32_t frame = 0; frame < 8000; frame += 26) {
    Frame(frame);
    int32_t last_press = -1;
    for (; next < actions.size() && actions[next].clock < frame + 26; ++next) {
      const Action& a = actions[next];
      const auto l = static_cast<size_t>(a.lane);
      if (a.clock % 26 == 0) ++on_the_frame_grid;
      f_.Engine().SetSongClock(a.clock);
      keys_.Set(kLaneKeys[l], a.down);
      if (!c.keys_at_once) continue;
      if (a.down) play_.OnLaneKeyDown(a.lane);
      else play_.OnLaneKeyUp(a.lane);
      if (a.down) last_press = a.lane;
      else if (last_press == a.lane) ++press_and_release_between_frames;
    }
  }
  EXPECT_LT(on_the_frame_grid, 10) << "nearly every key falls between two frames";
  int holds = 0;
  for (const SongEvent& e : t.events) holds += e.hold;
  if (c.scores_maximum) {
    EXPECT_EQ(t.score.Get(), maximum);
    EXPECT_EQ(t.clean_hit_count, static_cast<int>(events.size()) + holds);
    EXPECT_EQ(t.good_count + t.fault_count + t.miss_count, 0);
    EXPECT_GT(press_and_release_between_frames, 20) << "a press and its release between two frames are both seen";
    EXPECT_EQ(t.key_down, EveryLane(0));
  } else {
    EXPECT_LT(t.score.Get(), maximum) << "a frame's polling judges a press up to a frame late";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, KeysBetweenFrames,
                         ::testing::Values(BetweenFramesCase{"keys handed over at once", true, true},
                                           BetweenFramesCase{"keys polled by the frames", false, false}));

TEST_F(PlayStateTest, TheSpecialKeyFreesEveryLaneAndDirectModeForgetsTheDeviceKeys) {
  SongTrack& t = f_.SetHumanPart({PlayNote(768, 3), PlayNote(768, 4)});
  play_.EnterGame();
  Frame(768);
  play_.OnPadKeyDown(3, 4);
  play_.OnPadKeyDown(4, 4);
  play_.ClearLaneKeys();
  EXPECT_EQ(t.key_down, EveryLane(0));
  {
    auto lock = play_.LockFrame();
    EXPECT_EQ(play_.LaneVelocities(lock)[3], 4);
  }
  play_.ClearLaneVelocities();
  auto lock = play_.LockFrame();
  EXPECT_EQ(play_.LaneVelocities(lock), (std::array<uint8_t, kLaneCount>{}));
}

// The song object's human part is shared by every game stage: another stage's play state (its
// game not current) must not touch it from the controller thread.
TEST_F(PlayStateTest, TheSpecialKeyLeavesTheHumanPartAloneOutsideTheGame) {
  SongTrack& t = f_.SetHumanPart({PlayNote(768, 3)});
  t.key_down[3] = 1;  // held in the game that is current
  play_.ClearLaneKeys();
  EXPECT_EQ(t.key_down[3], 1);
}

// The controller thread plays lane 5 while the main thread runs frames and plays lane 1 on the
// keyboard: every press sounds exactly once (run this under the thread sanitizer).
TEST_F(PlayStateTest, ControllerCallsAndFramesDoNotInterleave) {
  std::vector<SongEvent> events;
  for (uint32_t i = 0; i < 400; ++i) {
    events.push_back(PlayNote(100 + i * 50, 1));
    events.push_back(PlayNote(100 + i * 50, 5));
  }
  SongTrack& t = f_.SetHumanPart(events);
  play_.EnterGame();
  constexpr int kDevicePresses = 300;
  std::atomic<bool> go{false};
  std::thread device([&] {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < kDevicePresses; ++i) {
      play_.OnPadKeyDown(5, 1 + i % 15);
      play_.OnPadKeyUp(5);
    }
  });
  go.store(true);
  int keyboard_presses = 0;
  for (int32_t clock = 0; clock < 20000; clock += 25) {
    const bool down = (clock / 25) % 2 == 0;
    keys_.Set(0x53, down);  // S: lane 1
    if (down) ++keyboard_presses;
    Frame(clock);
    auto lock = play_.LockFrame();
    ASSERT_GE(t.score.Get(), 0);
  }
  device.join();
  EXPECT_EQ(f_.Engine().Take().size(), static_cast<size_t>(kDevicePresses + keyboard_presses));
  EXPECT_EQ(t.key_down[5], 0);
}

}  // namespace
}  // namespace tam
