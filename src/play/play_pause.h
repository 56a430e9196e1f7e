#pragma once
#include <cstdint>

namespace tam {

// Whether the music runs, stands for a pause, or counts in to go on.
enum class PauseState { kRunning, kPaused, kCountingIn };

// The pause of a play (the Pause key, or P): a first press pauses, a second begins a count-in of
// one beat after which the play goes on, a press during the count-in pauses again. Times are a
// stage's timer in microseconds. It only keeps the state: its owner stands and starts the music.
class PlayPause {
 public:
  // What a press changed.
  enum class Change { kPaused, kCountingIn };
  // The press at `wall_clock`; a count-in lasts `beat_micros`.
  Change Toggle(uint32_t wall_clock, uint32_t beat_micros);
  // True once, in the first frame at or after the count-in's end: the play goes on from there.
  bool CountInOver(uint32_t wall_clock);
  PauseState State() const { return state_; }
  bool Running() const { return state_ == PauseState::kRunning; }
  // The share of the count-in's beat still to come (1 while paused, 0 while running).
  double CountInLeft(uint32_t wall_clock) const;
  // The microseconds spent paused or counting in so far.
  uint64_t PausedMicros(uint32_t wall_clock) const;

 private:
  PauseState state_ = PauseState::kRunning;
  uint32_t began_ = 0;  // of the pause
  uint32_t count_in_end_ = 0;
  uint32_t count_in_micros_ = 0;
  uint64_t paused_micros_ = 0;  // of the pauses that are over
};

}  // namespace tam
