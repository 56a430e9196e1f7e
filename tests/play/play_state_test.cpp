// The play state shared by the game stage's frames and the controller thread.
#include "play/play_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/input_event.h"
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
    play_.RunFrame(lock, keys_, wall);
  }
  test::PlayFixture f_;
  PlayState play_{f_.Music(), f_.Engine(), kEdition10P};
  platform::KeyStateTable keys_;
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
  EXPECT_EQ(t.hit_count, 1) << "released against the song clock of the last frame, 900";
  EXPECT_EQ(f_.Engine().Take().back().kind, FakePlayEngine::Kind::kGateOff);
}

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
