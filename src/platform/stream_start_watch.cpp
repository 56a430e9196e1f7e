/*
 * Judges from clock readings and a frame count whether a stream got going: each Look settles the
 * state for good or adds the time since the last one.
 */
#include "platform/stream_start_watch.h"

#include <algorithm>

namespace tam::platform {

StreamStartWatch::StreamStartWatch(uint64_t opened_micros, int rate)
    : last_look_micros_(opened_micros),
      started_frames_(static_cast<uint64_t>(std::max(rate, 1)) * kStartedMillis / 1000) {}

StreamStartWatch::State StreamStartWatch::Look(uint64_t now_micros, uint64_t frames) {
  if (state_ != State::kWaiting) return state_;
  if (frames >= started_frames_) return state_ = State::kStarted;
  const uint64_t gap = now_micros > last_look_micros_ ? now_micros - last_look_micros_ : 0;
  last_look_micros_ = std::max(last_look_micros_, now_micros);
  // A 5 s gap adds only 0.1 s, so kStalled takes at least 20 looks.
  counted_micros_ += std::min(gap, kLongestGapMicros);
  if (counted_micros_ >= kGraceMicros) state_ = State::kStalled;
  return state_;
}

}  // namespace tam::platform
