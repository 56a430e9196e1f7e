#pragma once
#include <cstddef>

namespace tam {

// Keeps the synthesizer's output at or below a ceiling (-1 dBFS): a frame that would pass it
// is brought down to it at once, both channels alike, and the gain then comes back to 1 over
// about a tenth of a second. Our songs never reach the ceiling; a MIDI file a player brings,
// mixed louder than ours, is held below it instead of clipping. Audio thread: no allocation,
// no lock.
class PeakLimiter {
 public:
  static constexpr float kCeiling = 0.8912509f;  // -1 dBFS
  static constexpr double kReleaseSeconds = 0.1;  // time constant of the gain's return to 1

  // Limits one stereo frame in place; `rate` is the stream's (the release follows it).
  void Process(float& left, float& right, int rate);
  // The gain applied to the last frame (1 while nothing is limited).
  double Gain() const { return gain_; }

 private:
  double gain_ = 1.0;
  int rate_ = 0;
  double release_ = 0.0;  // share of the way back to 1 that the gain goes each frame
};

}  // namespace tam
