// The music keyboard's controller: messages, direct mode, IsPresent and Delay.cfg, against the
// simulated device behind the port operations.
#include "device/port_keyboard.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "device/simulated_pad.h"
#include "platform/input_event.h"
#include "play/controller_lane_holds.h"
#include "play/play_state.h"
#include "res/temp_directory.h"
#include "shell/edition.h"
#include "support/play_fixture.h"

namespace tam {
namespace {

using Message = std::pair<uint32_t, uint32_t>;

// Records the direct calls.
class RecordingReceiver final : public PadReceiver {
 public:
  // Calls are kept as text in the order they arrive, so one comparison checks kind, lane, velocity
  // and sequence: "down 6 15" is lane 6 at velocity 15.
  void OnPadKeyDown(int lane, int velocity) override { calls.push_back("down " + std::to_string(lane) + " " + std::to_string(velocity)); }
  void OnPadKeyUp(int lane) override { calls.push_back("up " + std::to_string(lane)); }
  void ClearLaneKeys() override { calls.push_back("clear keys"); }
  void ClearLaneVelocities() override { calls.push_back("clear velocities"); }
  std::vector<std::string> calls;
};

class PortKeyboardTest : public ::testing::Test {
 protected:
  // No Delay.cfg has been written at this point, so the delay count takes its default of 1. The
  // list is emptied last so that calls made during the set-up do not count in a test.
  PortKeyboardTest() {
    pad_.AddReceiver(receiver_);
    pad_.Open(dir_.Path() + "Delay.cfg");
    receiver_.calls.clear();
  }
  // Sends the key bytes and runs one pass of the polling thread.
  void Pass(std::initializer_list<uint8_t> bytes) {
    // The bytes wait in the device until a frame fetches them. A frame has room for two key bytes,
    // and a place with no key waiting reads as 0.
    for (uint8_t b : bytes) device_.Push(b);
    pad_.PollOnce();
  }
  res::TempDirectory dir_;
  SimulatedPad device_;
  std::vector<Message> posted_;
  RecordingReceiver receiver_;
  // Declared last because it uses device_ and its callback fills posted_. Members are destroyed in
  // reverse order, so it also goes before the receiver it was given.
  PortKeyboard pad_{device_, [this](uint32_t k, uint32_t v) { posted_.emplace_back(k, v); }};
};

TEST_F(PortKeyboardTest, EveryKeyIsPostedAndOnlyDirectModePlaysTheLanes) {
  Pass({0x84, 0x02});
  EXPECT_EQ(posted_, (std::vector<Message>{{0, 1}, {1, 0}}));
  EXPECT_TRUE(receiver_.calls.empty()) << "not in direct mode";
  pad_.SetDirectMode(true);
  EXPECT_EQ(receiver_.calls, (std::vector<std::string>{"clear velocities"}));
  receiver_.calls.clear();
  // 0xF3 is key 11 at velocity 15, and keys 10 and 11 share lane 6.
  Pass({0x84, 0xF3});
  EXPECT_EQ(receiver_.calls, (std::vector<std::string>{"down 0 1", "down 6 15"}));
  posted_.clear();
  Pass({0x00, 0x84});
  EXPECT_TRUE(posted_.empty()) << "a second key byte without a first one counts for nothing";
  pad_.SetDirectMode(false);
  receiver_.calls.clear();
  // The release of key 0 is still posted with direct mode off; only the call to the receiver is
  // dropped.
  Pass({0x04});
  EXPECT_TRUE(receiver_.calls.empty());
  EXPECT_EQ(posted_, (std::vector<Message>{{0, 0}}));
}

TEST_F(PortKeyboardTest, TheSpecialKeyFreesTheLanesAndShiftedKeysAreFunctionKeys) {
  pad_.SetDirectMode(true);
  receiver_.calls.clear();
  Pass({0xF7});
  EXPECT_EQ(receiver_.calls, (std::vector<std::string>{"clear keys"}));
  // Both bytes travel together, and the first already shifts the second: 0x92 is posted as 129
  // instead of 1.
  Pass({0xDF, 0x92});
  Pass({0xCF});
  EXPECT_EQ(posted_, (std::vector<Message>{{12, 15}, {15, 11}, {129, 9}, {15, 3}}));
  // The one call left is the "clear keys" from the special key, since the list was not emptied
  // after it.
  EXPECT_EQ(receiver_.calls.size(), 1u) << "function keys play no lane";
  Pass({0xDF});
  EXPECT_TRUE(pad_.Shifted());
  Pass({0xCF});
  EXPECT_FALSE(pad_.Shifted());
}

TEST_F(PortKeyboardTest, IsPresentAnswersFromTheDevicesIdentity) {
  const struct {
    SimulatedPad::Answer answer;
    int present;
  } cases[] = {{SimulatedPad::Answer::kKeyboard, 1}, {SimulatedPad::Answer::kOtherMode, -1}, {SimulatedPad::Answer::kUnplugged, 0}};
  // The same object is asked each time, so an answer must come from new contact with the device,
  // not from what Open found.
  for (const auto& c : cases) {
    device_.SetAnswer(c.answer);
    EXPECT_EQ(pad_.IsPresent(), c.present);
  }
  // 0x300 is not among the ports the probe tries, so Open fails and the base stays at the last one
  // tried.
  SimulatedPad elsewhere(0x300);
  PortKeyboard no_port(elsewhere, nullptr);
  EXPECT_FALSE(no_port.Open(dir_.Path() + "none"));
  EXPECT_EQ(no_port.IsPresent(), 0);
  EXPECT_EQ(no_port.PortBase(), 0x3BC) << "the last port probed stays";
}

TEST_F(PortKeyboardTest, IsPresentProbesWithDelayCount3OnlyWhileTheThreadIsStopped) {
  EXPECT_EQ(pad_.DelayCount(), 1);
  EXPECT_EQ(pad_.IsPresent(), 1);
  // The count of 3 used for the probe replaces the configured one and stays in force afterwards.
  EXPECT_EQ(pad_.DelayCount(), 3);
  pad_.StartPolling();
  device_.SetAnswer(SimulatedPad::Answer::kOtherMode);
  device_.Push(0x84);
  // Waiting for a pass ensures that the thread has read a frame since the device changed its
  // answer; without it IsPresent could still report the earlier one.
  pad_.WaitForPass();
  EXPECT_EQ(pad_.IsPresent(), -1) << "the thread's last frame";
  EXPECT_EQ(pad_.DelayCount(), 3) << "no probe while the thread runs";
  // The thread's callback appends to posted_ without a lock, so the thread has to stop before the
  // test looks at the vector.
  pad_.StopPolling();
  EXPECT_TRUE(posted_.empty()) << "a frame that is not the keyboard's posts nothing";
  device_.SetAnswer(SimulatedPad::Answer::kKeyboard);
  pad_.StartPolling();
  pad_.WaitForPass();
  pad_.StopPolling();
  // No key was pushed since the restart: this is the 0x84 queued earlier, which the device kept
  // while it answered in the other mode.
  EXPECT_EQ(posted_, (std::vector<Message>{{0, 1}})) << "the thread read the key by the end of its pass";
  EXPECT_FALSE(pad_.Polling());
}

TEST_F(PortKeyboardTest, DelayCfgGivesTheDelayCount) {
  // Whole numbers from 0 to 10 are accepted and a line end may follow. Anything else, such as 11,
  // -1 or a number with text after it, gives 1.
  const std::pair<const char*, int> cases[] = {{nullptr, 1}, {"garbage", 1}, {"11", 1}, {"-1", 1}, {"0", 0},
                                               {"10\n", 10}, {"7 apples", 1}, {"", 1}, {"3", 3}};
  for (const auto& [text, count] : cases) {
    const std::string path = dir_.Path() + "Delay.cfg";
    std::remove(path.c_str());
    // The temporary stream is destroyed at the end of the statement, which writes the file out
    // before Open reads it.
    if (text) std::ofstream(path) << text;
    PortKeyboard pad(device_, nullptr);
    // A missing or unusable file does not make Open fail; only the count falls back.
    EXPECT_TRUE(pad.Open(path));
    EXPECT_EQ(pad.DelayCount(), count) << (text ? text : "(missing)");
  }
}

// The keyboard's direct calls reach the game's play state.
class PortKeyboardPlayTest : public ::testing::Test {
 protected:
  PortKeyboardPlayTest() {
    f_.Music().soften_accompaniment = 0;
    pad_.AddReceiver(play_);
    pad_.Open("/nonexistent/Delay.cfg");
    play_.EnterGame();
    pad_.SetDirectMode(true);
  }
  // Runs one game frame at the given song clock with the computer keys in keys_ and no controller
  // lanes. The lock ends with the function, so it is not held during a later Pass.
  void Frame(int32_t clock) {
    f_.Engine().SetSongClock(clock);
    auto lock = play_.LockFrame();
    play_.RunFrame(lock, keys_, ControllerLaneHolds{}, 0);
  }
  // The velocity is copied out while the lock is still held.
  uint8_t LaneVelocity(int lane) {
    auto lock = play_.LockFrame();
    return play_.LaneVelocities(lock)[static_cast<size_t>(lane)];
  }
  void Pass(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) device_.Push(b);
    pad_.PollOnce();
  }
  test::PlayFixture f_;
  PlayState play_{f_.Music(), f_.Engine(), kEdition10P};
  platform::KeyStateTable keys_;
  SimulatedPad device_;
  PortKeyboard pad_{device_, nullptr};
};

// Two sources hold lane 2 in turn: the computer key hits the note at 768, then the device key
// joins. The hit count stays 1, and the lane goes up only when the second source lets go.
TEST_F(PortKeyboardPlayTest, APadKeyHeldKeepsTheLaneDownWhenTheKeyboardKeyIsReleased) {
  SongTrack& t = f_.SetHumanPart({test::HoldNote(768, 2, 1536)});
  constexpr int kCKey = 0x43;  // lane 2
  Frame(760);
  keys_.Set(kCKey, true);
  Frame(768);
  Pass({PadKeyByte(4, 9)});  // key 4 plays lane 2
  EXPECT_EQ(LaneVelocity(2), 9);
  keys_.Set(kCKey, false);
  Frame(900);
  EXPECT_EQ(t.key_down[2], 1) << "the device still holds the lane";
  EXPECT_EQ(t.hit_count, 1);
  Pass({PadKeyByte(4, 0)});
  // No Frame ran since the release: a device key changes the lane during the polling pass itself.
  EXPECT_EQ(t.key_down[2], 0);
  EXPECT_EQ(LaneVelocity(2), 0);
}

TEST_F(PortKeyboardPlayTest, Keys2And3BothPlayLane1AndEitherReleaseFreesIt) {
  SongTrack& t = f_.SetHumanPart({test::PlayNote(768, 1)});
  Frame(768);
  Pass({PadKeyByte(2, 5), PadKeyByte(3, 12)});
  EXPECT_EQ(t.key_down[1], 1);
  EXPECT_EQ(t.hit_count, 1) << "judged once";
  EXPECT_EQ(LaneVelocity(1), 12) << "the last key's velocity";
  // Key 2 has not been released here. The lane does not count its device keys, so one release is
  // enough to free it.
  Pass({PadKeyByte(3, 0)});
  EXPECT_EQ(t.key_down[1], 0);
  EXPECT_EQ(LaneVelocity(1), 0);
}

TEST_F(PortKeyboardPlayTest, TheSpecialKeyFreesEveryLaneAndDirectModeChangesForgetTheDeviceKeys) {
  SongTrack& t = f_.SetHumanPart({test::PlayNote(768, 0), test::PlayNote(768, 6)});
  Frame(768);
  // Keys 0 and 11 are the outermost ones and play lanes 0 and 6, the first and last.
  Pass({PadKeyByte(0, 7), PadKeyByte(11, 7)});
  EXPECT_EQ(t.key_down[0] + t.key_down[6], 2);
  Pass({PadKeyByte(kPadSpecialKey, 15)});
  EXPECT_EQ(t.key_down, EveryLane(0));
  EXPECT_EQ(LaneVelocity(6), 7) << "the special key leaves the velocities";
  pad_.SetDirectMode(false);
  EXPECT_EQ(LaneVelocity(6), 0) << "a keyboard release is no longer held back";
}

}  // namespace
}  // namespace tam
