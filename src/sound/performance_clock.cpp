/*
 * Relates audio sample positions to music ticks and carries that relation to other threads.
 * MusicTimeline keeps one anchor point and a slope, and moves the anchor at each tempo change so
 * that time stays continuous. ClockPublisher passes a block's snapshot across threads under a
 * sequence counter, and MusicClockReader combines such a snapshot with the current clock time into
 * a smooth music time.
 */
#include "sound/performance_clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sound/midi_sequence.h"

namespace tam {

namespace {

// Ticks per quarter over frames per quarter: 500000 micros at 48000 frames a second is 24000
// frames, so 768 / 24000 = 0.032.
double TicksPerFrameOf(double micros_per_quarter, int rate) {
  return kTicksPerQuarter * 1'000'000.0 / (micros_per_quarter * rate);
}

}  // namespace

void MusicTimeline::Reset(double frame, double tick, double micros_per_quarter, int rate) {
  anchor_frame_ = frame;
  anchor_tick_ = tick;
  micros_per_quarter_ = micros_per_quarter;
  rate_ = rate;
  ticks_per_frame_ = TicksPerFrameOf(micros_per_quarter, rate);
}

double MusicTimeline::FrameAt(double tick) const {
  // A zero slope cannot be divided by, so standing time is answered separately.
  if (ticks_per_frame_ == 0.0) return tick <= anchor_tick_ ? anchor_frame_ : std::numeric_limits<double>::infinity();
  return anchor_frame_ + (tick - anchor_tick_) / ticks_per_frame_;
}

void MusicTimeline::ChangeTempo(double frame, double micros_per_quarter) {
  // Taken first, because TickAt needs the old anchor frame and slope; changing either earlier
  // would make music time leap.
  anchor_tick_ = TickAt(frame);
  anchor_frame_ = frame;
  micros_per_quarter_ = micros_per_quarter;
  ticks_per_frame_ = TicksPerFrameOf(micros_per_quarter, rate_);
}

void MusicTimeline::Stand(double frame) {
  anchor_tick_ = TickAt(frame);
  anchor_frame_ = frame;
  ticks_per_frame_ = 0.0;
}

void ClockPublisher::Publish(const ClockSnapshot& snapshot) {
  const uint64_t sequence = sequence_.load(std::memory_order_relaxed);
  sequence_.store(sequence + 1, std::memory_order_relaxed);
  // Keeps the field stores from becoming visible ahead of the odd mark. A plain load and store
  // suffice for the counter, as one thread writes.
  std::atomic_thread_fence(std::memory_order_release);
  first_frame_.store(snapshot.first_frame, std::memory_order_relaxed);
  frames_.store(snapshot.frames, std::memory_order_relaxed);
  first_tick_.store(snapshot.first_tick, std::memory_order_relaxed);
  end_tick_.store(snapshot.end_tick, std::memory_order_relaxed);
  ticks_per_frame_.store(snapshot.ticks_per_frame, std::memory_order_relaxed);
  stamp_micros_.store(snapshot.stamp_micros, std::memory_order_relaxed);
  rate_.store(snapshot.rate, std::memory_order_relaxed);
  sequence_.store(sequence + 2, std::memory_order_release);
}

ClockSnapshot ClockPublisher::Read() const {
  ClockSnapshot snapshot;
  for (;;) {
    const uint64_t before = sequence_.load(std::memory_order_acquire);
    snapshot.first_frame = first_frame_.load(std::memory_order_relaxed);
    snapshot.frames = frames_.load(std::memory_order_relaxed);
    snapshot.first_tick = first_tick_.load(std::memory_order_relaxed);
    snapshot.end_tick = end_tick_.load(std::memory_order_relaxed);
    snapshot.ticks_per_frame = ticks_per_frame_.load(std::memory_order_relaxed);
    snapshot.stamp_micros = stamp_micros_.load(std::memory_order_relaxed);
    snapshot.rate = rate_.load(std::memory_order_relaxed);
    // Keeps the field loads ahead of the second look at the counter; an equal, even value then
    // proves that no write overlapped the copy.
    std::atomic_thread_fence(std::memory_order_acquire);
    const uint64_t after = sequence_.load(std::memory_order_relaxed);
    if (before == after && (before & 1) == 0) return snapshot;
  }
}

double MusicClockReader::Read(const ClockSnapshot& s) {
  if (s.rate <= 0) return last_tick_;
  const uint64_t now = clock_.NowMicros();
  const double frames_per_micro = s.rate / 1'000'000.0;
  const double first = static_cast<double>(s.first_frame);
  const double end = first + static_cast<double>(s.frames);

  // Where the sample clock is now: the block was rendered at its stamp and is being played
  // since, so the position runs from its first frame towards its end, but no further.
  const double since_block = now > s.stamp_micros ? static_cast<double>(now - s.stamp_micros) : 0.0;
  // At 48000 frames a second, 5000 micros after the stamp is 240 frames in; a 480-frame block
  // stops counting at 10 ms.
  const double target = std::min(first + since_block * frames_per_micro, end);

  double frame = target;
  if (started_) {
    const double elapsed = now > last_micros_ ? static_cast<double>(now - last_micros_) : 0.0;
    const double predicted = last_frame_ + elapsed * frames_per_micro;
    const double error = target - predicted;
    // At 48000 the 30 ms limit is 1440 frames; blocks of 1024 raise it to 3072, so coarse block
    // steps do not cause jumps. Past the limit, frame keeps the target itself.
    const double jump = std::max(kJumpMicros * frames_per_micro, 3.0 * static_cast<double>(s.frames));
    if (std::abs(error) <= jump) {
      // Over 10 ms, or 480 frames, the correction is at most 48 frames either way.
      const double most = kSlewFraction * elapsed * frames_per_micro;
      frame = predicted + std::clamp(error, -most, most);
    }
    // The outer max wins, so the position holds still rather than going back when the target or
    // the block's end lies behind it.
    frame = std::max(std::min(frame, end), last_frame_);
  }

  // Music time at that frame: between the block's ends in proportion, before it at the tempo.
  double tick;
  if (frame >= first && s.frames > 0) {
    // Interpolating between both ends lands on end_tick exactly, even if the tempo changed within
    // the block.
    tick = s.first_tick + (frame - first) * (s.end_tick - s.first_tick) / static_cast<double>(s.frames);
  } else {
    tick = s.first_tick - (first - frame) * s.ticks_per_frame;
  }
  // Ticks need their own guard: a later frame can still map to an earlier tick when a new
  // snapshot's tempo is extended backwards.
  if (started_) tick = std::max(tick, last_tick_);
  started_ = true;
  rate_ = s.rate;
  last_frame_ = frame;
  last_tick_ = tick;
  last_micros_ = now;
  return tick;
}

}  // namespace tam
