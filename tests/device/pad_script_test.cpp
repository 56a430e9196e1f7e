// The script of the simulated music keyboard (--simulate-pad) and the device playing it on time.
#include "device/pad_script.h"

#include <gtest/gtest.h>

#include "device/pad_keys.h"
#include "device/pad_protocol.h"
#include "device/simulated_pad.h"

namespace tam {
namespace {

// Events are sorted by time, and those of one time keep the order of their lines, so shift comes
// before unshift at 600. A down without a velocity gets 15: key 11 becomes 0xF3, while "down 0 1"
// becomes 0x84.
TEST(PadScriptTest, EventLinesBecomeKeyBytesInTimeOrder) {
  std::vector<PadScriptEvent> events;
  std::string error;
  ASSERT_TRUE(ParsePadScript("# a comment\n"
                             "at 500 up 3\n"
                             "at 100 down 0 1   # velocity 1\n"
                             "\n"
                             "at 100 down 11\n"
                             "at 600 shift\nat 600 unshift\nat 700 fn enter\nat 700 special\nat 800 byte 0x92\n",
                             events, &error))
      << error;
  const std::vector<std::pair<int64_t, uint8_t>> expected = {{100, 0x84}, {100, 0xF3}, {500, 0x09}, {600, 0xDF},
                                                             {600, 0xCF}, {700, 0x4F}, {700, 0xF7}, {800, 0x92}};
  ASSERT_EQ(events.size(), expected.size());
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].at_ms, expected[i].first) << i;
    EXPECT_EQ(events[i].byte, expected[i].second) << i;
  }
}

TEST(PadScriptTest, ALineItCannotReadIsNamed) {
  const std::pair<const char*, const char*> cases[] = {
      {"at 1 down 12", "line 1: a key 0..11"},   {"at 1 down 1 16", "line 1: a velocity 1..15"},
      {"\nafter 5 up 1", "line 2: a line starts"}, {"at x up 1", "line 1: a line starts"},
      {"at 5 fn jump", "line 1: fn takes"},        {"at 5 hop", "line 1: unknown event 'hop'"},
      {"at 5 up 1 2", "line 1: unexpected '2'"},   {"at 5 byte 256", "line 1: a byte 0..255"},
  };
  for (const auto& [text, message] : cases) {
    std::vector<PadScriptEvent> events;
    std::string error;
    EXPECT_FALSE(ParsePadScript(text, events, &error)) << text;
    EXPECT_EQ(error.rfind(message, 0), 0u) << text << " -> " << error;
  }
}

TEST(PadScriptTest, TheDeviceSendsEachEventWhenItsTimeHasCome) {
  platform::TestClock clock;
  // Script times are milliseconds from the start passed here, while the clock counts microseconds.
  SimulatedPad device(0x378, &clock, clock.NowMicros());
  std::vector<PadScriptEvent> events;
  ASSERT_TRUE(ParsePadScript("at 10 down 0\nat 10 down 2\nat 10 down 4\nat 30 up 0\n", events, nullptr));
  device.LoadScript(events);
  PadProtocol protocol(device);
  // The probe reads frames until one reports no key, so it runs while nothing is due; after the
  // first Advance it would swallow events this test waits for.
  protocol.Probe(0);
  EXPECT_EQ(protocol.ReadFrame()[3], 0) << "nothing is due yet";
  clock.Advance(10'000);
  const PadFrame first = protocol.ReadFrame();
  EXPECT_EQ(first[3], PadKeyByte(0, 15));
  EXPECT_EQ(first[4], PadKeyByte(2, 15)) << "two events a frame";
  EXPECT_EQ(protocol.ReadFrame()[3], PadKeyByte(4, 15)) << "the third in the next frame";
  EXPECT_EQ(protocol.ReadFrame()[3], 0) << "the release is not due yet";
  // 10 ms and 20 ms make 30, the time of the release.
  clock.Advance(20'000);
  EXPECT_EQ(protocol.ReadFrame()[3], PadKeyByte(0, 0));
}

}  // namespace
}  // namespace tam
