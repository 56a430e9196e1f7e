// The lane keys: polled once per frame from the key-state table, and their names.
#include "play/lane_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/input_event.h"
#include "settings/settings.h"

namespace tam {
namespace {

// Records the calls and keeps the track's key-down flags as the real handlers do.
class RecordingLanes final : public LaneHandlers {
 public:
  // The reference is to the fixture's own track, so a flag written by a handler during one poll is
  // what the next poll reads.
  explicit RecordingLanes(SongTrack& track) : track_(track) {}
  void LaneDown(int lane) override {
    calls.push_back("down " + std::to_string(lane));
    // Without this flag a key that stays down would be reported as a fresh press at the next poll,
    // because the poll compares the held state with key_down.
    track_.key_down[static_cast<size_t>(lane)] = 1;
  }
  void LaneUp(int lane) override {
    calls.push_back("up " + std::to_string(lane));
    track_.key_down[static_cast<size_t>(lane)] = 0;
  }
  std::vector<std::string> calls;

 private:
  SongTrack& track_;
};

class PollTest : public ::testing::Test {
 protected:
  std::vector<std::string> Poll() {
    // Emptied first so that the returned list covers this poll alone; the track's key_down flags
    // carry over from poll to poll.
    lanes_.calls.clear();
    PollLaneKeys(track_, keys_, kDefaultLaneKeys, holds_, velocity_, lanes_);
    return lanes_.calls;
  }
  SongTrack track_;
  platform::KeyStateTable keys_;
  ControllerLaneHolds holds_;
  // One entry per lane; a value other than zero means a device key holds that lane, and zero means
  // it has let go.
  std::array<uint8_t, kLaneCount> velocity_{};
  RecordingLanes lanes_{track_};
};

TEST_F(PollTest, WithTheDefaultKeysSpacePlaysLaneThree) {
  keys_.Set(0x20, true);
  EXPECT_EQ(Poll(), std::vector<std::string>{"down 3"});
  EXPECT_TRUE(Poll().empty()) << "held, not pressed again";
  keys_.Set(0x20, false);
  EXPECT_EQ(Poll(), std::vector<std::string>{"up 3"});
  EXPECT_TRUE(Poll().empty());
}

TEST_F(PollTest, LanesAreIndependentAndPolledInOrder) {
  keys_.Set(0x20, true);
  Poll();
  keys_.Set(0x4D, true);  // M: lane 4, while lane 3 is held
  keys_.Set(0xBA, true);  // ;: lane 6
  keys_.Set(0x41, true);  // A: lane 0
  // The keys were set in the order 4, 6, 0, yet the calls come out by ascending lane. Lane 3 is
  // still held from the first poll and adds no call.
  EXPECT_EQ(Poll(), (std::vector<std::string>{"down 0", "down 4", "down 6"}));
  keys_.Set(0x20, false);
  EXPECT_EQ(Poll(), std::vector<std::string>{"up 3"});
  EXPECT_EQ(track_.key_down[4], 1);
}

TEST_F(PollTest, ALaneThatADeviceKeyHoldsIsNotReleasedByTheKeyboard) {
  // Setting the flag and the velocity by hand stands for a press already handled elsewhere, so the
  // poll finds the lane down and reports nothing.
  track_.key_down[2] = 1;  // pressed on the device
  velocity_[2] = 9;
  keys_.Set(0x43, true);  // C: lane 2 on the keyboard too
  EXPECT_TRUE(Poll().empty()) << "judged once";
  keys_.Set(0x43, false);
  EXPECT_TRUE(Poll().empty()) << "still held on the device";
  // With the key up and the velocity back at zero nothing holds the lane while its flag is still
  // 1, so the next poll itself sends the release.
  velocity_[2] = 0;
  EXPECT_EQ(Poll(), std::vector<std::string>{"up 2"});
}

TEST_F(PollTest, ALaneAGameControllerHoldsIsHeldAsByItsKeyAndTheKeyboardDoesNotReleaseIt) {
  holds_.Press(5);
  EXPECT_EQ(Poll(), std::vector<std::string>{"down 5"}) << "a lane held is pressed as a key held is";
  keys_.Set(0x4C, true);  // L: lane 5 on the keyboard too
  EXPECT_TRUE(Poll().empty()) << "judged once";
  keys_.Set(0x4C, false);
  EXPECT_TRUE(Poll().empty()) << "still held on the controller";
  EXPECT_TRUE(LaneHeldByPlayer(5, keys_, kDefaultLaneKeys, holds_));
  // Holds are counted per lane: this press takes lane 5 from one to two, the release after it back
  // to one, and the second release to zero, which frees the lane.
  holds_.Press(5);  // a second control on the same lane
  holds_.Release(5);
  EXPECT_TRUE(Poll().empty()) << "one of its two controls is still down";
  holds_.Release(5);
  EXPECT_FALSE(LaneHeldByPlayer(5, keys_, kDefaultLaneKeys, holds_));
  EXPECT_EQ(Poll(), std::vector<std::string>{"up 5"});
  holds_.Release(5);
  EXPECT_FALSE(holds_.Held(5)) << "a release never goes below nothing held";
  // Lanes run from 0 to 6, so 7 and -1 lie just outside either end and must leave no trace in the
  // poll.
  holds_.Press(7);
  holds_.Press(-1);
  EXPECT_TRUE(Poll().empty()) << "no lane beyond the seven";
}

TEST(LaneKeys, TheDefaultsAreTheSettingsDefaults) {
  EXPECT_EQ(Settings{}.lane_keys, kDefaultLaneKeys);
  EXPECT_EQ(KeyName(kDefaultLaneKeys[6]), ";");
  EXPECT_EQ(KeyName(kDefaultLaneKeys[3]), "SPACE");
}

TEST(KeyName, NamedCodes) {
  // The expected text for 0x07 is its own decimal number, while 0x30 gives the digit printed on
  // its key; 300 checks a code beyond one byte.
  const std::vector<std::pair<uint32_t, std::string>> cases = {
      {0xBA, ";"},       {0x26, "UP"},       {0x07, "7"},       {0xFF, "255"},    {0x41, "A"},
      {0x5A, "Z"},       {0x30, "0"},        {0x39, "9"},       {96, "NUMPAD0"},  {105, "NUMPAD9"},
      {112, "F1"},       {135, "F24"},       {33, "PgUp"},      {34, "PgDn"},     {220, "\\"},
      {222, "'"},        {192, "`"},         {254, "OEM_CLEAR"}, {1, "LBUTTON"},  {165, "RMENU"},
      {300, "300"}};
  for (const auto& [code, name] : cases) EXPECT_EQ(KeyName(code), name) << code;
}

TEST(KeyName, CodesWithoutANameShowTheirNumberAndOnlyThey) {
  std::set<uint32_t> unnamed = {0, 5, 6, 7, 10, 11, 14, 15, 22, 26, 94, 95, 255};
  // Both ends are included, so add(58, 64) enters seven codes.
  auto add = [&](uint32_t from, uint32_t to) {
    for (uint32_t c = from; c <= to; ++c) unnamed.insert(c);
  };
  add(58, 64);
  add(136, 143);
  add(146, 159);
  add(166, 185);
  add(193, 218);
  add(223, 245);
  for (uint32_t code = 0; code < 256; ++code) {
    // Checked in both directions, so a name gained or lost fails here. Digit keys pass as named:
    // code 48 gives "0", not "48".
    if (unnamed.count(code))
      EXPECT_EQ(KeyName(code), std::to_string(code));
    else
      EXPECT_NE(KeyName(code), std::to_string(code)) << code;
  }
}

}  // namespace
}  // namespace tam
