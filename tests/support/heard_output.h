#pragma once
// What an audio device plays, recorded from its output tap: for tests that time a sound against
// the input that started it, or read the samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/audio_device.h"

namespace tam::test {

class HeardOutput {
 public:
  // Taps `device` until Detach or the end of this recorder.
  explicit HeardOutput(platform::AudioDevice& device) : device_(device) {
    device_.SetOutputTap([this](const float* samples, size_t frames, uint64_t first_frame) {
      if (samples_.empty()) from_ = first_frame;
      samples_.insert(samples_.end(), samples, samples + 2 * frames);
    });
  }
  ~HeardOutput() { Detach(); }
  HeardOutput(const HeardOutput&) = delete;
  HeardOutput& operator=(const HeardOutput&) = delete;

  void Detach() { device_.SetOutputTap(nullptr); }
  // The stream's frame of the first sample heard (the largest value while none is).
  uint64_t From() const { return from_; }
  // Interleaved stereo from From() on.
  const std::vector<float>& Samples() const { return samples_; }

 private:
  platform::AudioDevice& device_;
  uint64_t from_ = std::numeric_limits<uint64_t>::max();
  std::vector<float> samples_;
};

// Checks that the first sound heard starts at the input event received at `event_micros`
// (the device's stream started at `audio_start_micros`) or within one audio period after it.
// `input` names the event in the messages ("the key", "the button").
inline void ExpectSoundWithinOnePeriodOf(const HeardOutput& heard, const platform::AudioDevice& device,
                                         uint64_t event_micros, uint64_t audio_start_micros, const char* input) {
  const uint64_t event_frame = (event_micros - audio_start_micros) * static_cast<uint64_t>(device.Rate()) / 1'000'000u;
  ASSERT_GE(event_frame, heard.From());
  const std::vector<float>& samples = heard.Samples();
  size_t first_sound = samples.size();
  for (size_t i = 0; i < samples.size(); ++i) {
    if (std::fabs(samples[i]) > 0.0f) {
      first_sound = i;
      break;
    }
  }
  ASSERT_LT(first_sound, samples.size()) << "the press's note sounds";
  const uint64_t sound_frame = heard.From() + first_sound / 2;
  EXPECT_GE(sound_frame, event_frame) << "nothing sounded before " << input;
  EXPECT_LE(sound_frame - event_frame, static_cast<uint64_t>(device.PeriodFrames()))
      << "the note waited " << (sound_frame - event_frame) << " frames";
}

}  // namespace tam::test
