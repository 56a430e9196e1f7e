// The latency setting's arithmetic and the calibration's median.
#include "play/latency.h"

#include <gtest/gtest.h>

namespace tam {
namespace {

// A beat is 768 ticks, so the shift is micros x bpm x 768 / 60,000,000, rounded to the nearest
// tick: 30.72 becomes 31 and 15.36 becomes 15. Negative latencies mirror positive ones.
TEST(LatencyTicks, MicrosecondsBecomeTicksAtTheTempo) {
  struct Case {
    int64_t micros;
    int bpm;
    int32_t ticks;
  };
  const Case cases[] = {
      {500'000, 120, 768},  // a beat
      {20'000, 120, 31},    // 30.72
      {-20'000, 120, -31},
      {20'000, 60, 15},     // 15.36
      {0, 120, 0},
      {20'000, 0, 0},       // no tempo: no shift
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.micros << " us at " << c.bpm);
    EXPECT_EQ(LatencyTicks(c.micros, c.bpm), c.ticks);
  }
}

// Clicks are 500 ms apart, so the outlier at 240 ms still belongs to its own click. Sorted, those
// offsets are 28, 29, 30, 31 and 240, with 30 in the middle, where a mean would give about 72. The
// even case averages 20 and 30 to 25.
TEST(MedianTapOffset, IsTheMedianOfEachTapsOffsetFromItsNearestClick) {
  // Clicks every 768 ticks from 1000 at 120 beats per minute: 1.536 ticks a millisecond.
  auto at = [](int click, double ms) { return 1000.0 + 768.0 * click + ms * 1.536; };
  struct Case {
    const char* what;
    std::vector<double> taps;
    std::optional<int> median;
  };
  const Case cases[] = {
      {"steady taps 30 ms late", {at(0, 30), at(1, 30), at(2, 30), at(3, 30)}, 30},
      {"an outlier does not move it", {at(0, 28), at(1, 30), at(2, 31), at(3, 29), at(4, 240)}, 30},
      {"early taps count against the next click", {at(1, -40), at(2, -42), at(3, -38)}, -40},
      {"an even count takes the middle two", {at(0, 10), at(1, 20), at(2, 30), at(3, 40)}, 25},
      {"a tap before the first click is early for it", {at(0, -15), at(1, -15), at(2, -15)}, -15},
      {"no taps", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MedianTapOffsetMs(c.taps, 1000.0, 768.0, 120.0), c.median);
  }
}

}  // namespace
}  // namespace tam
