#include "platform/stream_start_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tam::platform {
namespace {

using State = StreamStartWatch::State;

// A run of looks: `count` looks, each `gap_ms` after the one before, at a stream that has
// rendered `frames`; the state the last of them answers.
struct Looks {
  int count;
  int gap_ms;
  uint64_t frames;
  State then;
};

struct Case {
  std::string name;
  std::vector<Looks> looks;
};

constexpr int kRate = 48000;
constexpr uint64_t kQuarterSecond = kRate / 4;

TEST(StreamStartWatchTest, AStreamHasTwoSecondsOfLooksToRenderAQuarterSecond) {
  const std::vector<Case> cases = {
      {"a stream that runs at once", {{3, 16, 128, State::kWaiting}, {20, 16, kQuarterSecond, State::kStarted}}},
      {"a stream that starts late, just in time",
       {{124, 16, 0, State::kWaiting}, {1, 16, kQuarterSecond, State::kStarted}}},
      {"started stays started when the stream stops later",
       {{1, 16, kQuarterSecond, State::kStarted}, {300, 16, kQuarterSecond, State::kStarted}}},
      {"a stream that never calls back: stalled at two seconds, not before",
       {{124, 16, 0, State::kWaiting}, {1, 16, 0, State::kStalled}}},
      {"one period and then nothing is stalled too", {{125, 16, 128, State::kStalled}}},
      {"stalled stays stalled though sound comes later",
       {{125, 16, 0, State::kStalled}, {1, 16, kQuarterSecond, State::kStalled}}},
      // A stop in a debugger (or a machine that stalls the main thread too) counts as one gap.
      {"a long stop counts as a tenth of a second", {{1, 30'000, 0, State::kWaiting}, {1, 1, 0, State::kWaiting}}},
      {"after a long stop the stream still has its time",
       {{10, 16, 0, State::kWaiting}, {1, 60'000, 0, State::kWaiting}, {60, 16, kQuarterSecond, State::kStarted}}},
      {"nineteen long stops and then the stream's own two seconds",
       {{19, 30'000, 0, State::kWaiting}, {1, 100, 0, State::kStalled}}},
      // A clock that does not move (looks within one frame's wait) counts nothing.
      {"looks at one instant count no time", {{1000, 0, 0, State::kWaiting}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t now = 5'000'000;
    StreamStartWatch watch(now, kRate);
    for (const Looks& looks : c.looks) {
      State state = State::kWaiting;
      for (int i = 0; i < looks.count; ++i) {
        now += static_cast<uint64_t>(looks.gap_ms) * 1000;
        state = watch.Look(now, looks.frames);
      }
      EXPECT_EQ(state, looks.then) << looks.count << " looks " << looks.gap_ms << " ms apart at " << looks.frames
                                   << " frames";
    }
  }
}

}  // namespace
}  // namespace tam::platform
