#include "platform/mixer.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <thread>

namespace tam::platform {

using namespace mixer_detail;

namespace {

// Mixes one buffer's frames from `word` on and returns the cursor word after them. The source
// position advances by exactly src/rate frames per output frame, kept as a whole part and a
// remainder in units of 1/rate, so long plays never drift.
template <int kChannels>
uint64_t MixFrames(const Slot& slot, uint64_t word, float* out, size_t frames, uint32_t rate) {
  const uint64_t mode = CursorModeOf(word);
  const bool loop = mode == kModeLoop;
  const uint64_t total = slot.frames;
  uint64_t frame = CursorFrameOf(word);
  uint32_t fraction = CursorFractionOf(word);
  if (fraction >= rate) fraction = 0;  // the rate changed since the word was written
  if (frame >= total) {
    if (!loop) return PackCursor(kModeStopped, 0, 0);
    frame %= total;
  }
  const std::atomic<int16_t>* cells = slot.samples.get();
  const float scale = slot.gain.load(std::memory_order_relaxed) * (1.0f / 32768.0f);
  const uint32_t source_rate = static_cast<uint32_t>(slot.format.rate);
  const uint64_t step_whole = source_rate / rate;
  const uint32_t step_part = source_rate % rate;
  const float inv_rate = 1.0f / static_cast<float>(rate);
  auto cell = [cells](uint64_t index) {
    return static_cast<float>(cells[index].load(std::memory_order_relaxed));
  };

  for (size_t i = 0; i < frames; ++i) {
    // The sample after the last one is the first again when looping, silence otherwise.
    const uint64_t next = frame + 1 < total ? frame + 1 : (loop ? 0 : total);
    const float t = static_cast<float>(fraction) * inv_rate;
    float value[kChannels];
    for (int c = 0; c < kChannels; ++c) {
      const float a = cell(frame * kChannels + c);
      const float b = next < total ? cell(next * kChannels + c) : 0.0f;
      value[c] = (a + (b - a) * t) * scale;
    }
    out[2 * i] += value[0];
    out[2 * i + 1] += value[kChannels - 1];

    fraction += step_part;
    frame += step_whole;
    if (fraction >= rate) {
      fraction -= rate;
      ++frame;
    }
    if (frame >= total) {
      if (!loop) return PackCursor(kModeStopped, 0, 0);
      frame %= total;
    }
  }
  return PackCursor(mode, frame, fraction);
}

}  // namespace

Mixer::Mixer() : slots_(new Slot[kMaxBuffers]) {}

Mixer::~Mixer() {
  assert(BufferCount() == 0 && "unload every sound (release every SoundBuffer) before the mixer goes");
}

void Mixer::Prepare(int rate, int period_frames) {
  assert(rate > 0 && rate < (1 << kFractionBits) && "the output rate must fit the cursor fraction");
  rate_.store(rate, std::memory_order_relaxed);
  period_frames_.store(std::max(1, period_frames), std::memory_order_relaxed);
}

std::optional<SoundBuffer> Mixer::CreateBuffer(const PcmFormat& format, uint32_t bytes) {
  if (format.channels != 1 && format.channels != 2) return std::nullopt;
  if (format.bits != 8 && format.bits != 16) return std::nullopt;
  if (format.rate < kMinRate || format.rate > kMaxRate) return std::nullopt;
  if (bytes > kMaxBufferBytes) return std::nullopt;
  const uint32_t frames = bytes / static_cast<uint32_t>(format.BlockAlign());
  if (frames == 0) return std::nullopt;

  for (int index = 0; index < kMaxBuffers; ++index) {
    Slot& slot = slots_[index];
    uint32_t expected = kSlotFree;
    if (!slot.state.compare_exchange_strong(expected, kSlotClaimed, std::memory_order_acq_rel)) {
      continue;
    }
    const uint32_t per_sample = static_cast<uint32_t>(format.BytesPerSample());
    slot.format = format;
    slot.bytes = bytes;
    slot.frames = frames;
    slot.sample_count = (bytes + per_sample - 1) / per_sample;
    // Value-initialised cells are 0: silence for both depths.
    slot.samples.reset(new (std::nothrow) std::atomic<int16_t>[slot.sample_count]());
    if (!slot.samples) {
      slot.state.store(kSlotFree, std::memory_order_release);
      return std::nullopt;
    }
    slot.cursor.store(PackCursor(kModeStopped, 0, 0), std::memory_order_relaxed);
    slot.gain.store(1.0f, std::memory_order_relaxed);
    slot.attenuation.store(0, std::memory_order_relaxed);
    int limit = slot_limit_.load(std::memory_order_relaxed);
    while (limit < index + 1 &&
           !slot_limit_.compare_exchange_weak(limit, index + 1, std::memory_order_release)) {
    }
    slot.state.store(kSlotLive, std::memory_order_release);
    return SoundBuffer(this, index);
  }
  return std::nullopt;
}

int Mixer::BufferCount() const {
  int count = 0;
  const int limit = slot_limit_.load(std::memory_order_acquire);
  for (int i = 0; i < limit; ++i) {
    if (slots_[i].state.load(std::memory_order_acquire) != kSlotFree) ++count;
  }
  return count;
}

uint32_t Mixer::LeadFrames(const Slot& slot) const {
  const uint64_t rate = static_cast<uint64_t>(Rate());
  const uint64_t period = static_cast<uint64_t>(PeriodFrames());
  return static_cast<uint32_t>((period * static_cast<uint64_t>(slot.format.rate) + rate - 1) / rate + 1);
}

void Mixer::WaitForRenderExit() const {
  // Pairs with the seq_cst increment at the start of Render: either that render already ran
  // its increment (we see an odd epoch and wait for its end), or it starts after our caller's
  // seq_cst store and sees that store (a retired slot, a detached source).
  const uint64_t epoch = render_epoch_.load(std::memory_order_seq_cst);
  if ((epoch & 1) == 0) return;
  while (render_epoch_.load(std::memory_order_acquire) == epoch) std::this_thread::yield();
}

void Mixer::ReleaseSlot(int index) {
  Slot& slot = slots_[index];
  slot.state.store(kSlotRetiring, std::memory_order_seq_cst);
  WaitForRenderExit();
  slot.samples.reset();
  slot.state.store(kSlotFree, std::memory_order_release);
}

void Mixer::SetMusicSource(AudioSource* source) {
  music_source_.store(source, std::memory_order_seq_cst);
  WaitForRenderExit();
}

void Mixer::MixSlot(Slot& slot, float* out, size_t frames, uint32_t rate) {
  uint64_t word = slot.cursor.load(std::memory_order_acquire);
  if (CursorModeOf(word) == kModeStopped) return;
  // Makes every Write published before this period visible to the reads below.
  (void)slot.write_sequence.load(std::memory_order_acquire);
  const uint64_t advanced = slot.format.channels == 1 ? MixFrames<1>(slot, word, out, frames, rate)
                                                      : MixFrames<2>(slot, word, out, frames, rate);
  // Fails only when the owner changed the cursor during this period: the owner wins.
  slot.cursor.compare_exchange_strong(word, advanced, std::memory_order_acq_rel,
                                      std::memory_order_relaxed);
}

void Mixer::Render(float* out, size_t frames) {
  render_epoch_.fetch_add(1, std::memory_order_seq_cst);
  const uint32_t rate = static_cast<uint32_t>(rate_.load(std::memory_order_relaxed));
  const uint64_t first_frame = frames_rendered_.load(std::memory_order_relaxed);
  std::fill(out, out + 2 * frames, 0.0f);

  // Music side: the synthesizer's output goes in first, at the same sample clock.
  if (AudioSource* music = music_source_.load(std::memory_order_seq_cst)) {
    music->RenderAdd(out, frames, static_cast<int>(rate), first_frame);
  }

  // Sound effects: every live, playing buffer.
  const int limit = slot_limit_.load(std::memory_order_acquire);
  for (int i = 0; i < limit; ++i) {
    Slot& slot = slots_[i];
    if (slot.state.load(std::memory_order_seq_cst) != kSlotLive) continue;
    MixSlot(slot, out, frames, rate);
  }

  for (size_t i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  frames_rendered_.store(first_frame + frames, std::memory_order_release);
  render_epoch_.fetch_add(1, std::memory_order_release);
}

}  // namespace tam::platform
