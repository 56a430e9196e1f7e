#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/audio_source.h"
#include "platform/mixer_slot.h"
#include "platform/sound_buffer.h"

namespace tam::platform {

// Mixes the playing sound buffers (and one music source) into the device's stereo float
// stream. Buffers live in a fixed array of slots so the audio callback never allocates, never
// locks and never waits for the main thread; the main thread waits (briefly) for the callback
// only when it gives memory back.
class Mixer {
 public:
  // Enough for every key sound a chart can define (1,295) besides the program's own sounds.
  static constexpr int kMaxBuffers = 2048;
  static constexpr uint32_t kMaxBufferBytes = 0x0FFFFFFF;
  static constexpr int kMinRate = 100;
  static constexpr int kMaxRate = 200000;

  Mixer();
  // Every SoundBuffer of this mixer must have been released, and no render may be running.
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Sets the output rate and the device period (frames per callback). Call before the first
  // Render and whenever the device changes; not while a render runs.
  void Prepare(int rate, int period_frames);
  int Rate() const { return rate_.load(std::memory_order_relaxed); }
  int PeriodFrames() const { return period_frames_.load(std::memory_order_relaxed); }

  // A stopped, silent buffer at full volume, or nullopt when the format is not 8/16-bit mono/
  // stereo at kMinRate..kMaxRate Hz, the size holds no whole frame or is above kMaxBufferBytes,
  // or every slot is in use.
  std::optional<SoundBuffer> CreateBuffer(const PcmFormat& format, uint32_t bytes);
  // Buffers currently created (diagnostics and tests).
  int BufferCount() const;

  // Audio thread: writes `frames` interleaved stereo frames at Rate(): the music source, then
  // every playing buffer resampled to the output rate and scaled by its gain; summed and
  // clipped to -1..1. Advances the sample clock by `frames`.
  void Render(float* out, size_t frames);
  // Frames rendered since construction: the device's sample clock.
  uint64_t FramesRendered() const { return frames_rendered_.load(std::memory_order_acquire); }

  // Music side: the one source mixed in before the buffers (the synthesizer). nullptr detaches;
  // when this returns, the callback no longer uses the previous source.
  void SetMusicSource(AudioSource* source);

 private:
  friend class SoundBuffer;
  mixer_detail::Slot& SlotAt(int index) { return slots_[index]; }
  const mixer_detail::Slot& SlotAt(int index) const { return slots_[index]; }
  // Source frames one period ahead of the play cursor (the write cursor's lead).
  uint32_t LeadFrames(const mixer_detail::Slot& slot) const;
  void ReleaseSlot(int index);
  // Returns once no render that may have started before this call is still running.
  void WaitForRenderExit() const;
  void MixSlot(mixer_detail::Slot& slot, float* out, size_t frames, uint32_t rate);

  std::unique_ptr<mixer_detail::Slot[]> slots_;
  std::atomic<int> slot_limit_{0};  // slots at or above this index were never used
  std::atomic<int> rate_{48000};
  std::atomic<int> period_frames_{256};
  // Odd while a render runs; the main thread compares it to know the callback has left.
  std::atomic<uint64_t> render_epoch_{0};
  std::atomic<uint64_t> frames_rendered_{0};
  std::atomic<AudioSource*> music_source_{nullptr};
};

}  // namespace tam::platform
