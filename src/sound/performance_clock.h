#pragma once
#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace tam {

// Micros per quarter note of a tempo in beats per minute, and back.
inline double MicrosPerQuarterOf(double bpm) { return 60'000'000.0 / bpm; }
inline double BpmOf(double micros_per_quarter) { return 60'000'000.0 / micros_per_quarter; }

// Music time (768 ticks per quarter note) as a function of the audio stream's sample position:
// linear between tempo changes, continuous across them; it may stand still (a held performance),
// and then no later tick is ever reached until the tempo is changed again. Audio thread only.
class MusicTimeline {
 public:
  // Music time `tick` at frame `frame`, at `micros_per_quarter` and `rate` frames per second.
  void Reset(double frame, double tick, double micros_per_quarter, int rate);
  // Music time at `frame` (a frame at or after the last tempo change).
  double TickAt(double frame) const { return anchor_tick_ + (frame - anchor_frame_) * ticks_per_frame_; }
  // The frame at which music time reaches `tick` (at or after the last tempo change): while the
  // time stands, the frame it stopped at for a tick it has reached, never (infinity) for a later one.
  double FrameAt(double tick) const;
  // From `frame` on, the tempo is `micros_per_quarter` (the time runs again if it stood).
  void ChangeTempo(double frame, double micros_per_quarter);
  // From `frame` on, music time stands at the tick it has there.
  void Stand(double frame);
  bool Standing() const { return ticks_per_frame_ == 0.0; }
  // Ticks a frame: 0 while the time stands.
  double TicksPerFrame() const { return ticks_per_frame_; }
  // The tempo last set (also while the time stands).
  double MicrosPerQuarter() const { return micros_per_quarter_; }
  int Rate() const { return rate_; }

 private:
  double anchor_frame_ = 0.0;
  double anchor_tick_ = 0.0;
  double micros_per_quarter_ = 500'000.0;
  double ticks_per_frame_ = 0.032;  // 120 beats per minute at 48 kHz
  int rate_ = 48000;
};

// What one audio block tells the readers of the clock.
struct ClockSnapshot {
  uint64_t first_frame = 0;      // the block's first frame on the sample clock
  uint64_t frames = 0;           // its length: first_frame + frames is the rendered position
  double first_tick = 0.0;       // music time at first_frame
  double end_tick = 0.0;         // music time at the rendered position
  double ticks_per_frame = 0.0;  // the tempo in force at the rendered position
  uint64_t stamp_micros = 0;     // the Clock's time when the block was rendered
  int rate = 0;                  // frames per second; 0: no block yet
};

// The audio thread's snapshot handed to other threads whole (a sequence lock over atomics):
// the writer never waits, a reader retries while a write is in progress.
class ClockPublisher {
 public:
  // Audio thread: publishes `snapshot`.
  void Publish(const ClockSnapshot& snapshot);
  // Any thread: the last snapshot published (rate 0 before the first).
  ClockSnapshot Read() const;

 private:
  std::atomic<uint64_t> sequence_{0};  // odd while a write is in progress
  std::atomic<uint64_t> first_frame_{0};
  std::atomic<uint64_t> frames_{0};
  std::atomic<double> first_tick_{0.0};
  std::atomic<double> end_tick_{0.0};
  std::atomic<double> ticks_per_frame_{0.0};
  std::atomic<uint64_t> stamp_micros_{0};
  std::atomic<int> rate_{0};
};

// The music time that the game reads, from the snapshots: between blocks it moves on with the
// Clock; it is slewed gently towards the block's sample position and jumps only when it is off
// by more than kJumpMicros (or three blocks); it never runs backwards and never passes the
// rendered position. One reader per thread that reads (the main thread's).
class MusicClockReader {
 public:
  static constexpr uint64_t kJumpMicros = 30'000;
  static constexpr double kSlewFraction = 0.1;  // correction per elapsed time, at most

  explicit MusicClockReader(const platform::Clock& clock) : clock_(clock) {}
  // Music time now in ticks (fractional), 0 before the first block.
  double Read(const ClockSnapshot& snapshot);
  // The sample clock at the last Read, in microseconds of the stream (0 before the first block):
  // the same moment as that music time, whatever the tempo.
  double StreamMicros() const { return rate_ > 0 ? last_frame_ * 1'000'000.0 / rate_ : 0.0; }

 private:
  const platform::Clock& clock_;
  bool started_ = false;
  double last_frame_ = 0.0;
  double last_tick_ = 0.0;
  uint64_t last_micros_ = 0;
  int rate_ = 0;  // of the last block read
};

}  // namespace tam
