// The clock of a chart's play: the chart's tempo map applied to the stream's time since the
// chart's zero, the heard clock the latency behind in time.
#include "play/chart_clock.h"

#include <gtest/gtest.h>

#include <limits>

namespace tam {
namespace {

constexpr double kStream = 123'456'789.0;  // the stream's moment at which the clock starts

TEST(ChartClock, ALeadInRunsAtTheStartingTempoUpToTheChartsZero) {
  // 120 beats a minute from the zero on, 60 before it (the header's #BPM, a change at 0).
  const TempoMap map(60, {{0, 120}}, {});
  ChartClock clock;
  clock.Start(map, kStream, 768, 0);  // a beat of lead-in at 60: a second
  EXPECT_EQ(clock.At(kStream).clock, -768);
  EXPECT_EQ(clock.At(kStream + 500'000).clock, -384);
  EXPECT_EQ(clock.At(kStream + 1'000'000).clock, 0);
  EXPECT_DOUBLE_EQ(clock.At(kStream + 1'000'000).micros, 0.0);
  EXPECT_EQ(clock.At(kStream + 1'500'000).clock, 768) << "120 from the zero";
}

TEST(ChartClock, TheHeardClockIsTheLatencyBehindInTimeAcrossATempoChangeAndAStop) {
  // 240, then 8 from tick 3072 (1 s; a tick lasts 9.77 ms at 8); a stop of 384 ticks at tick 3120
  // (due at 1.46875 s), lasting 3.75 s at 8.
  const TempoMap map(240, {{3072, 8}}, {{3120, 384}});
  ChartClock clock;
  clock.Start(map, kStream, 0, 100'000);  // heard 0.1 s behind
  const struct {
    double micros;  // from the chart's zero
    int32_t clock;
    int32_t heard;
  } cases[] = {
      {500'000, 1536, 1228},        // 0.1 s at 240 is 307.2 ticks
      {1'050'000, 3077, 2918},      // heard still at 240, 0.05 s before the change
      {1'200'000, 3092, 3082},      // 0.2 s and 0.1 s after it, at 8
      {1'468'750, 3120, 3109},      // the stop begins
      {3'000'000, 3120, 3120},      // inside it both stand
      {5'268'750, 3125, 3120},      // 0.05 s after it, the heard clock still in it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.micros);
    const ChartMoment m = clock.At(kStream + c.micros);
    EXPECT_EQ(m.clock, c.clock);
    EXPECT_EQ(m.heard_clock, c.heard);
    EXPECT_NEAR(m.heard_micros, c.micros - 100'000, 1e-6);
  }
}

// The chart's time at a share of the stream's (a practice speed), standing (a pause), and going
// on from another moment (a loop's jump); the heard moment the latency behind at that share.
TEST(ChartClock, TheChartsTimeRunsAtAShareStandsAndGoesOnFromAnotherMoment) {
  const TempoMap map(120);
  ChartClock clock;
  clock.Start(map, kStream, 0, 40'000);
  clock.SetShare(kStream, 0.75);
  const struct {
    double stream;  // from the start
    double micros;
    double heard;
  } cases[] = {
      {1'000'000, 750'000, 720'000},
      {2'000'000, 1'500'000, 1'470'000},
  };
  for (const auto& c : cases) {
    const ChartMoment m = clock.At(kStream + c.stream);
    EXPECT_DOUBLE_EQ(m.micros, c.micros);
    EXPECT_DOUBLE_EQ(m.heard_micros, c.heard);
  }
  clock.SetShare(kStream + 2'000'000, 0.0);
  EXPECT_DOUBLE_EQ(clock.At(kStream + 9'000'000).micros, 1'500'000) << "it stands";
  clock.SetShare(kStream + 9'000'000, 0.5);
  EXPECT_DOUBLE_EQ(clock.At(kStream + 10'000'000).micros, 2'000'000) << "and goes on at half";
  clock.GoOnFrom(kStream + 10'000'000, 250'000);
  EXPECT_EQ(clock.At(kStream + 10'000'000).clock, 384);
  EXPECT_DOUBLE_EQ(clock.At(kStream + 12'000'000).micros, 1'250'000);
}

TEST(ChartClock, AMomentComputedFromATickMapsBackOntoIt) {
  const TempoMap map(174.5, {{1000, 65535.9999}, {9000, 75.5}}, {{20000, 7}});
  for (int tick : {0, 1, 999, 1000, 1001, 8999, 9000, 19999, 20000, 20001, 123457})
    EXPECT_EQ(WholeTickAt(map, map.MicrosAt(tick)), tick) << tick;
  EXPECT_EQ(WholeTickAt(map, map.MicrosAt(9000) - 1), 8999) << "a microsecond before it, at 65535.9999";
}

TEST(ChartClock, TheClockStaysWithinItsThirtyTwoBits) {
  const TempoMap fast(1e6);
  EXPECT_EQ(WholeTickAt(fast, 1e12), std::numeric_limits<int32_t>::max() - 1);
  EXPECT_EQ(WholeTickAt(fast, -1e12), std::numeric_limits<int32_t>::min() / 2);
}

}  // namespace
}  // namespace tam
