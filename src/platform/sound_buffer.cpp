/*
 * Controls one mixer slot through a handle, while the audio callback may be playing from it.
 * Samples lie in atomic 16-bit cells, and the cursor packs mode, frame and fraction into one
 * 64-bit word, so a control call can replace one part and carry the others over in a single atomic
 * step. Write() converts the buffer's bytes to cells and Read() converts them back. A handle
 * without a mixer is valid: its calls fail, do nothing or give default values.
 */
#include "platform/sound_buffer.h"

#include <cmath>

#include "platform/mixer.h"

namespace tam::platform {

using namespace mixer_detail;

namespace {

// Applies `change` to the cursor word atomically; the callback may advance it concurrently.
template <typename Change>
void UpdateCursor(Slot& slot, Change change) {
  // This load is only a first guess. A failed exchange reloads `word` and calls `change` again, so
  // `change` must depend on nothing but its argument and have no side effects.
  uint64_t word = slot.cursor.load(std::memory_order_relaxed);
  while (!slot.cursor.compare_exchange_weak(word, change(word), std::memory_order_acq_rel,
                                            std::memory_order_relaxed)) {
  }
}

// Maps 0 to -32768, 128 to 0 and 255 to 32512. The low byte is always zero, so U8FromCell() gives
// back the exact byte.
int16_t CellFromU8(uint8_t byte) { return static_cast<int16_t>((byte - 128) * 256); }
uint8_t U8FromCell(int16_t cell) { return static_cast<uint8_t>((cell >> 8) + 128); }

}  // namespace

SoundBuffer::SoundBuffer(SoundBuffer&& other) noexcept : mixer_(other.mixer_), slot_(other.slot_) {
  // The source must end up empty, or its destructor would release the slot that now belongs here.
  other.mixer_ = nullptr;
  other.slot_ = -1;
}

SoundBuffer& SoundBuffer::operator=(SoundBuffer&& other) noexcept {
  if (this != &other) {
    // The slot held so far is given back first; overwriting the handle would leak it. The
    // self-check keeps `a = std::move(a)` from releasing its own slot.
    Release();
    mixer_ = other.mixer_;
    slot_ = other.slot_;
    other.mixer_ = nullptr;
    other.slot_ = -1;
  }
  return *this;
}

uint32_t SoundBuffer::Size() const { return mixer_ ? mixer_->SlotAt(slot_).bytes : 0; }

PcmFormat SoundBuffer::Format() const { return mixer_ ? mixer_->SlotAt(slot_).format : PcmFormat{}; }

bool SoundBuffer::Write(uint32_t offset, std::span<const uint8_t> bytes) {
  if (!mixer_) return false;
  Slot& slot = mixer_->SlotAt(slot_);
  // Testing the offset first keeps the subtraction from wrapping. In a buffer of 100 bytes, 20
  // bytes at offset 90 are refused (20 > 10), while an empty range at offset 100 passes.
  if (offset > slot.bytes || bytes.size() > slot.bytes - offset) return false;
  std::atomic<int16_t>* cells = slot.samples.get();
  constexpr auto kRelaxed = std::memory_order_relaxed;
  const size_t count = bytes.size();
  if (slot.format.bits == 8) {
    // An 8-bit sample fills a whole cell, so here the byte offset is also the cell index.
    for (size_t i = 0; i < count; ++i) cells[offset + i].store(CellFromU8(bytes[i]), kRelaxed);
  } else {
    // 16-bit little-endian cells; a range may start or end in the middle of one. Only the
    // owner writes, so reading a cell to keep its other byte is race-free.
    size_t i = 0;
    uint32_t position = offset;
    // An odd offset is the high byte of its cell. Four bytes at offset 3 go to the high half of
    // cell 1, the whole of cell 2 and the low half of cell 3.
    if ((position & 1) != 0 && i < count) {
      std::atomic<int16_t>& target = cells[position / 2];
      const uint16_t old = static_cast<uint16_t>(target.load(kRelaxed));
      target.store(static_cast<int16_t>((old & 0x00FF) | (bytes[i] << 8)), kRelaxed);
      ++i;
      ++position;
    }
    for (; i + 1 < count; i += 2, position += 2) {
      cells[position / 2].store(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)), kRelaxed);
    }
    if (i < count) {
      std::atomic<int16_t>& target = cells[position / 2];
      const uint16_t old = static_cast<uint16_t>(target.load(kRelaxed));
      target.store(static_cast<int16_t>((old & 0xFF00) | bytes[i]), kRelaxed);
    }
  }
  // Raised after the relaxed stores and with release order, so a thread that reads the new count
  // with acquire also sees the samples.
  slot.write_sequence.fetch_add(1, std::memory_order_release);
  return true;
}

bool SoundBuffer::Read(uint32_t offset, std::span<uint8_t> out) const {
  if (!mixer_) return false;
  const Slot& slot = mixer_->SlotAt(slot_);
  if (offset > slot.bytes || out.size() > slot.bytes - offset) return false;
  const std::atomic<int16_t>* cells = slot.samples.get();
  for (size_t i = 0; i < out.size(); ++i) {
    const uint32_t position = offset + static_cast<uint32_t>(i);
    if (slot.format.bits == 8) {
      out[i] = U8FromCell(cells[position].load(std::memory_order_relaxed));
    } else {
      const uint16_t cell = static_cast<uint16_t>(cells[position / 2].load(std::memory_order_relaxed));
      out[i] = static_cast<uint8_t>((position & 1) != 0 ? cell >> 8 : cell & 0xFF);
    }
  }
  return true;
}

void SoundBuffer::Play(PlayMode mode) {
  if (!mixer_) return;
  const uint64_t wanted = mode == PlayMode::kLoop ? kModeLoop : kModeOnce;
  // Only the mode changes: a stopped buffer resumes at the exact frame and fraction, and a playing
  // one just switches between once and loop.
  UpdateCursor(mixer_->SlotAt(slot_), [wanted](uint64_t word) {
    return PackCursor(wanted, CursorFrameOf(word), CursorFractionOf(word));
  });
}

void SoundBuffer::Stop() {
  if (!mixer_) return;
  UpdateCursor(mixer_->SlotAt(slot_), [](uint64_t word) {
    return PackCursor(kModeStopped, CursorFrameOf(word), CursorFractionOf(word));
  });
}

bool SoundBuffer::IsPlaying() const {
  if (!mixer_) return false;
  return CursorModeOf(mixer_->SlotAt(slot_).cursor.load(std::memory_order_acquire)) != kModeStopped;
}

bool SoundBuffer::SetCurrentPosition(uint32_t byte_offset) {
  if (!mixer_) return false;
  Slot& slot = mixer_->SlotAt(slot_);
  // Rounds down to a whole frame: with 4-byte frames, offset 10 selects frame 2. The mode is kept
  // and the fraction restarts at 0.
  const uint64_t frame = byte_offset / static_cast<uint32_t>(slot.format.BlockAlign());
  if (frame >= slot.frames) return false;
  UpdateCursor(slot, [frame](uint64_t word) { return PackCursor(CursorModeOf(word), frame, 0); });
  return true;
}

void SoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const {
  uint32_t play_byte = 0;
  uint32_t write_byte = 0;
  if (mixer_) {
    const Slot& slot = mixer_->SlotAt(slot_);
    const uint64_t word = slot.cursor.load(std::memory_order_acquire);
    const uint64_t block = static_cast<uint64_t>(slot.format.BlockAlign());
    // A cursor standing at the end reads as position 0.
    const uint64_t frame = CursorFrameOf(word) % slot.frames;
    play_byte = static_cast<uint32_t>(frame * block);
    write_byte = play_byte;
    if (CursorModeOf(word) != kModeStopped) {
      // The lead wraps with the buffer: in 1000 frames of 4 bytes, frame 900 plus a lead of 256
      // gives frame 156, byte 624.
      write_byte = static_cast<uint32_t>(((frame + mixer_->LeadFrames(slot)) % slot.frames) * block);
    }
  }
  if (play) *play = play_byte;
  if (write) *write = write_byte;
}

bool SoundBuffer::SetVolume(int32_t hundredths_db) {
  if (!mixer_ || hundredths_db < -10000 || hundredths_db > 0) return false;
  Slot& slot = mixer_->SlotAt(slot_);
  // -2000 gives a gain of 0.1 and 0 gives 1. The lowest setting is forced to true silence, where
  // the formula would leave 0.00001.
  const float gain =
      hundredths_db <= -10000 ? 0.0f : static_cast<float>(std::pow(10.0, hundredths_db / 2000.0));
  slot.gain.store(gain, std::memory_order_relaxed);
  slot.attenuation.store(hundredths_db, std::memory_order_relaxed);
  return true;
}

int32_t SoundBuffer::Volume() const {
  return mixer_ ? mixer_->SlotAt(slot_).attenuation.load(std::memory_order_relaxed) : 0;
}

void SoundBuffer::Release() {
  if (!mixer_) return;
  mixer_->ReleaseSlot(slot_);
  // Clearing the handle makes a second call harmless, such as the destructor's after an explicit
  // Release().
  mixer_ = nullptr;
  slot_ = -1;
}

}  // namespace tam::platform
