#pragma once
#include <cstddef>
#include <cstdint>

namespace tam::platform {

// A producer of sound that the mixer adds into its output on the audio thread, before the
// sound buffers: the MIDI synthesizer is one. Implementations take no lock that another
// thread may hold for long and allocate nothing in RenderAdd.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Audio thread: adds `frames` interleaved stereo frames at `rate` Hz into `out`; the first of
  // them is frame number `first_frame` of the device's sample clock.
  virtual void RenderAdd(float* out, size_t frames, int rate, uint64_t first_frame) = 0;
};

}  // namespace tam::platform
