#pragma once
// Internal to the mixer and its buffer handles: the shared state of one sound buffer.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/sound_buffer.h"

namespace tam::platform::mixer_detail {

// Slot life: free -> claimed (the owner sets it up; the callback ignores it) -> live (the
// callback mixes it) -> retiring (the owner waits for the callback to leave) -> free.
enum SlotState : uint32_t { kSlotFree, kSlotClaimed, kSlotLive, kSlotRetiring };

// The play state and position live in one 64-bit word so that the owner's Play/Stop/
// SetCurrentPosition and the callback's advance never tear: the callback renders from the word
// it loaded and publishes its advance with a compare-exchange; if the owner changed the word
// meanwhile the owner wins and the callback's advance is dropped (heard one period later).
//   bits 0..23   fraction of a source frame, in units of 1 / device rate
//   bits 24..61  source frame index
//   bits 62..63  mode: 0 stopped, 1 once, 2 loop
enum CursorMode : uint64_t { kModeStopped = 0, kModeOnce = 1, kModeLoop = 2 };
inline constexpr int kFractionBits = 24;
inline constexpr int kFrameBits = 38;
inline constexpr uint64_t kFractionMask = (uint64_t{1} << kFractionBits) - 1;
inline constexpr uint64_t kFrameMask = (uint64_t{1} << kFrameBits) - 1;

inline constexpr uint64_t PackCursor(uint64_t mode, uint64_t frame, uint64_t fraction) {
  return (mode << (kFractionBits + kFrameBits)) | ((frame & kFrameMask) << kFractionBits) |
         (fraction & kFractionMask);
}
inline constexpr uint64_t CursorModeOf(uint64_t word) { return word >> (kFractionBits + kFrameBits); }
inline constexpr uint64_t CursorFrameOf(uint64_t word) { return (word >> kFractionBits) & kFrameMask; }
inline constexpr uint32_t CursorFractionOf(uint64_t word) {
  return static_cast<uint32_t>(word & kFractionMask);
}

struct Slot {
  std::atomic<uint32_t> state{kSlotFree};

  // Fixed while the slot is live: written before the slot is published (release) and changed
  // again only after the callback has been seen outside a render.
  PcmFormat format{};
  uint32_t bytes = 0;         // size as created
  uint32_t frames = 0;        // whole frames in it: what plays
  uint32_t sample_count = 0;  // 16-bit cells: one per stored sample, the last maybe partial
  // Samples are kept as signed 16-bit whatever the file's depth (8-bit ones shifted up) and
  // each cell is a relaxed atomic. The owner writes a half that is not playing while the
  // callback reads the other half; in the normal case the two never touch the same cell, but
  // nothing stops an owner from writing where the cursor is (as with any secondary buffer),
  // and that must be a glitch, not undefined behaviour. Relaxed 16-bit atomic loads and
  // stores compile to plain moves on the machines we target, so the callback pays nothing for
  // this; visibility of a Write to the next period is given by `write_sequence` below.
  std::unique_ptr<std::atomic<int16_t>[]> samples;

  // Shared with the callback.
  std::atomic<uint64_t> cursor{0};
  std::atomic<float> gain{1.0f};
  std::atomic<int32_t> attenuation{0};
  // Bumped (release) after every Write and read (acquire) by the callback before mixing, so
  // every sample written before a period starts is seen in that period.
  std::atomic<uint32_t> write_sequence{0};
};

}  // namespace tam::platform::mixer_detail
