#pragma once

namespace tam {

// The practice speeds: a share of the song's tempo in percent, in steps.
inline constexpr int kMinPracticeSpeed = 50;
inline constexpr int kMaxPracticeSpeed = 100;
inline constexpr int kPracticeSpeedStep = 5;

// `percent` moved by `steps` speed steps, within the practice speeds.
constexpr int StepPracticeSpeed(int percent, int steps) {
  const int moved = percent + steps * kPracticeSpeedStep;
  return moved < kMinPracticeSpeed ? kMinPracticeSpeed : moved > kMaxPracticeSpeed ? kMaxPracticeSpeed : moved;
}

// Whether the play being prepared or played is a practice play, and what the player chose for
// practice (kept from one practice play to the next while the program runs).
struct PracticeChoice {
  bool on = false;          // set where a play is chosen; the select screen clears it when it is back
  int speed_percent = kMaxPracticeSpeed;
  bool wait = false;        // the music waits at each note of the player's part (songs only)
};

}  // namespace tam
