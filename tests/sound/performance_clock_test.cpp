#include "sound/performance_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace tam {
namespace {

constexpr int kRate = 48000;
constexpr double kTicksPerFrameAt120 = 768.0 * 2.0 / kRate;  // 0.032
constexpr double kTicksPerFrameAt150 = 768.0 * 2.5 / kRate;  // 0.04

TEST(MusicTimelineTest, MapsFramesAndTicksAtEachTempoAndStaysContinuousAcrossChanges) {
  MusicTimeline timeline;
  timeline.Reset(1000.0, 0.0, 500'000.0, kRate);
  EXPECT_DOUBLE_EQ(timeline.TicksPerFrame(), kTicksPerFrameAt120);
  EXPECT_DOUBLE_EQ(timeline.TickAt(1000.0 + 48000.0), 1536.0);  // two beats a second
  EXPECT_DOUBLE_EQ(timeline.FrameAt(768.0), 1000.0 + 24000.0);

  timeline.ChangeTempo(25000.0, MicrosPerQuarterOf(150.0));
  EXPECT_DOUBLE_EQ(timeline.TickAt(25000.0), 768.0);
  EXPECT_DOUBLE_EQ(timeline.TicksPerFrame(), kTicksPerFrameAt150);
  EXPECT_DOUBLE_EQ(timeline.FrameAt(768.0 + 768.0), 25000.0 + 19200.0);
  EXPECT_DOUBLE_EQ(timeline.TickAt(25000.0 + 48000.0), 768.0 + 1920.0);

  // A fractional tempo is kept as it is.
  timeline.ChangeTempo(73000.0, MicrosPerQuarterOf(120.7));
  EXPECT_NEAR(timeline.TickAt(73000.0 + 48000.0) - timeline.TickAt(73000.0), 768.0 * 120.7 / 60.0, 1e-9);
}

TEST(ClockPublisherTest, ReadsWhatWasPublishedWholeWhileAnotherThreadWrites) {
  ClockPublisher publisher;
  EXPECT_EQ(publisher.Read().rate, 0);
  std::atomic<bool> done{false};
  // Every snapshot written keeps end_tick == first_tick + frames * ticks_per_frame and
  // stamp == first_frame: a torn read would break one of them.
  std::thread writer([&] {
    for (uint64_t i = 1; i <= 100'000; ++i) {
      ClockSnapshot s;
      s.first_frame = i * 256;
      s.frames = 256 + i % 7;
      s.ticks_per_frame = 0.03 + static_cast<double>(i % 5) * 0.001;
      s.first_tick = static_cast<double>(i) * 8.0;
      s.end_tick = s.first_tick + static_cast<double>(s.frames) * s.ticks_per_frame;
      s.stamp_micros = s.first_frame;
      s.rate = kRate;
      publisher.Publish(s);
    }
    done = true;
  });
  uint64_t last_frame = 0;
  while (!done) {
    const ClockSnapshot s = publisher.Read();
    if (s.rate == 0) continue;
    ASSERT_EQ(s.stamp_micros, s.first_frame);
    ASSERT_DOUBLE_EQ(s.end_tick, s.first_tick + static_cast<double>(s.frames) * s.ticks_per_frame);
    ASSERT_GE(s.first_frame, last_frame);
    last_frame = s.first_frame;
  }
  writer.join();
}

// One block of 256 frames at 120 beats per minute, rendered at `stamp`.
ClockSnapshot Block(uint64_t first_frame, uint64_t stamp, uint64_t frames = 256,
                    double ticks_per_frame = kTicksPerFrameAt120) {
  ClockSnapshot s;
  s.first_frame = first_frame;
  s.frames = frames;
  s.first_tick = static_cast<double>(first_frame) * ticks_per_frame;
  s.end_tick = static_cast<double>(first_frame + frames) * ticks_per_frame;
  s.ticks_per_frame = ticks_per_frame;
  s.stamp_micros = stamp;
  s.rate = kRate;
  return s;
}

TEST(MusicClockReaderTest, ReadsZeroBeforeTheFirstBlockThenInterpolatesWithinTheBlock) {
  platform::TestClock clock;
  MusicClockReader reader(clock);
  EXPECT_EQ(reader.Read(ClockSnapshot{}), 0.0);
  const uint64_t t0 = clock.NowMicros();
  clock.Advance(2000);  // 96 frames into the block
  EXPECT_DOUBLE_EQ(reader.Read(Block(0, t0)), 96 * kTicksPerFrameAt120);
}

// The stream's own time goes with the sample clock alone: a tempo change moves music time's pace,
// not it (a chart's clock is its tempo map applied to this time).
TEST(MusicClockReaderTest, TheStreamsTimeIsTheSampleClockWhateverTheTempo) {
  platform::TestClock clock;
  MusicClockReader reader(clock);
  EXPECT_EQ(reader.StreamMicros(), 0.0) << "before the first block";
  uint64_t stamp = clock.NowMicros();
  clock.Advance(2000);  // 96 frames into a block at 120
  reader.Read(Block(0, stamp));
  EXPECT_DOUBLE_EQ(reader.StreamMicros(), 2000.0);
  // The next block at 150, read 1 ms into it.
  ClockSnapshot faster = Block(256, 0, 256, kTicksPerFrameAt150);
  faster.first_tick = 256 * kTicksPerFrameAt120;
  faster.end_tick = faster.first_tick + 256 * kTicksPerFrameAt150;
  clock.Advance(256 * 1'000'000 / kRate - 2000);
  faster.stamp_micros = clock.NowMicros();
  clock.Advance(1000);
  const double tick = reader.Read(faster);
  EXPECT_DOUBLE_EQ(tick, faster.first_tick + 48 * kTicksPerFrameAt150);
  EXPECT_DOUBLE_EQ(reader.StreamMicros(), (256 + 48) * 1e6 / kRate);
}

TEST(MusicClockReaderTest, IsExactAtTheRenderedPositionAndNeverPassesIt) {
  platform::TestClock clock;
  MusicClockReader reader(clock);
  // Blocks rendered back to back, each read when its time (5333.3 us) has passed.
  uint64_t stamp = 0;
  for (uint64_t block = 0; block < 40; ++block) {
    stamp = clock.NowMicros();
    clock.Advance(5334);
    EXPECT_DOUBLE_EQ(reader.Read(Block(block * 256, stamp)), (block + 1) * 256 * kTicksPerFrameAt120);
  }
  // No block comes any more: the reading waits at the rendered position.
  clock.Advance(1'000'000);
  EXPECT_DOUBLE_EQ(reader.Read(Block(39 * 256, stamp)), 40 * 256 * kTicksPerFrameAt120);
}

TEST(MusicClockReaderTest, SlewsSmallErrorsAndJumpsLargeOnes) {
  struct Case {
    const char* name;
    int64_t stamp_offset;     // the next block's stamp against the stream's steady pace (us)
    uint64_t frames_skipped;  // frames the next block starts past the last one's end
    bool jumps;
  };
  const std::vector<Case> cases = {
      {"stamped 3 ms late: slewed back by a tenth of the elapsed time", 3000, 0, false},
      {"stamped 3 ms early: slewed forward by a tenth", -3000, 0, false},
      {"the stream is a second further than expected: jumps", 0, 48000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::TestClock clock;
    MusicClockReader reader(clock);
    const uint64_t t0 = clock.NowMicros();
    // Settle at the end of a steady first block of 48000 frames (1 s).
    clock.Advance(1'000'000);
    EXPECT_DOUBLE_EQ(reader.Read(Block(0, t0, kRate)), kRate * kTicksPerFrameAt120);
    // The next block; read 5 ms after the steady pace says it began.
    const uint64_t first = kRate + c.frames_skipped;
    const uint64_t stamp = static_cast<uint64_t>(static_cast<int64_t>(t0) + 1'000'000 + c.stamp_offset);
    clock.Advance(5000);
    const double since_stamp = static_cast<double>(t0 + 1'005'000 - stamp);
    const double target = static_cast<double>(first) + since_stamp * kRate / 1e6;
    const double predicted = kRate + 240.0;  // 5 ms on from the last reading
    const double reading = reader.Read(Block(first, stamp, 4096)) / kTicksPerFrameAt120;
    if (c.jumps) {
      EXPECT_NEAR(reading, target, 1e-6);
    } else {
      const double most = 0.1 * 240.0;
      EXPECT_NEAR(reading, predicted + std::clamp(target - predicted, -most, most), 1e-6);
    }
  }
}

TEST(MusicClockReaderTest, JitteredBlocksGiveAReadingThatNeverRunsBackwardsNorAhead) {
  platform::TestClock clock;
  MusicClockReader reader(clock);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> jitter(-1500, 1500);
  std::uniform_int_distribution<int> frame_time(12'000, 22'000);
  const uint64_t t0 = clock.NowMicros();
  const double block_micros = 256.0 * 1e6 / kRate;
  uint64_t block = 0;
  double last = 0.0;
  double worst = 0.0;
  for (int frame = 0; frame < 2000; ++frame) {
    clock.Advance(static_cast<uint64_t>(frame_time(random)));
    const double now = static_cast<double>(clock.NowMicros() - t0);
    // The newest block whose (jittered) callback has happened by now.
    while ((static_cast<double>(block + 1)) * block_micros + 1500.0 < now) ++block;
    const uint64_t stamp = t0 + static_cast<uint64_t>(std::max(0.0, static_cast<double>(block) * block_micros + jitter(random)));
    const ClockSnapshot snapshot = Block(block * 256, std::min(stamp, clock.NowMicros()));
    const double reading = reader.Read(snapshot);
    ASSERT_GE(reading, last) << "frame " << frame;
    ASSERT_LE(reading, snapshot.end_tick) << "frame " << frame;
    worst = std::max(worst, std::abs(reading - now * kRate / 1e6 * kTicksPerFrameAt120));
    last = reading;
  }
  // Within a couple of blocks of the ideal stream position all along.
  EXPECT_LT(worst, 3 * 256 * kTicksPerFrameAt120);
}

}  // namespace
}  // namespace tam
