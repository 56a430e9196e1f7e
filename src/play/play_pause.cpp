/*
 * Steps one state through running, paused and counting in: Toggle answers the key, and
 * CountInOver, asked by the owner, is the only way back to running. The start of the pause stays
 * fixed through a broken-off count-in, so the paused total covers both.
 */
#include "play/play_pause.h"

#include <algorithm>

namespace tam {

PlayPause::Change PlayPause::Toggle(uint32_t wall_clock, uint32_t beat_micros) {
  switch (state_) {
    case PauseState::kRunning:
      state_ = PauseState::kPaused;
      began_ = wall_clock;
      return Change::kPaused;
    case PauseState::kPaused:
      state_ = PauseState::kCountingIn;
      count_in_micros_ = beat_micros;
      count_in_end_ = wall_clock + beat_micros;
      return Change::kCountingIn;
    case PauseState::kCountingIn: break;
  }
  state_ = PauseState::kPaused;
  return Change::kPaused;
}

bool PlayPause::CountInOver(uint32_t wall_clock) {
  // The signed difference holds when the 32-bit timer wraps: an end of 5 seen at 4294967290 gives
  // -11, so not over yet.
  if (state_ != PauseState::kCountingIn || static_cast<int32_t>(wall_clock - count_in_end_) < 0) return false;
  state_ = PauseState::kRunning;
  paused_micros_ += wall_clock - began_;
  return true;
}

double PlayPause::CountInLeft(uint32_t wall_clock) const {
  if (state_ == PauseState::kPaused) return 1.0;
  if (state_ != PauseState::kCountingIn || count_in_micros_ == 0) return 0.0;
  const auto left = static_cast<int32_t>(count_in_end_ - wall_clock);
  return std::clamp(static_cast<double>(left) / count_in_micros_, 0.0, 1.0);
}

uint64_t PlayPause::PausedMicros(uint32_t wall_clock) const {
  return paused_micros_ + (state_ == PauseState::kRunning ? 0u : wall_clock - began_);
}

}  // namespace tam
