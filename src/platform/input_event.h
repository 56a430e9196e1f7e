#pragma once
#include <array>
#include <atomic>
#include <cstdint>

namespace tam::platform {

enum class EventKind { kKeyDown, kKeyRepeat, kKeyUp, kMouseDown, kMouseUp, kMouseMove };

// One queued input event as the stages read it. For keys, `message` is scan code x 256 +
// character; mouse positions are in 640 x 480 screen coordinates.
struct InputEvent {
  EventKind kind = EventKind::kKeyDown;
  uint32_t when = 0;       // milliseconds (SDL ticks)
  uint64_t received_micros = 0;  // the program clock's time when the event was read (0: no clock)
  int x = 0;
  int y = 0;
  uint32_t message = 0;
  uint32_t modifiers = 0;  // kShiftModifier and friends
  int button = 0;          // 1 left, 2 middle, 3 right
};

inline constexpr uint32_t kShiftModifier = 1;
inline constexpr uint32_t kCtrlModifier = 2;
inline constexpr uint32_t kAltModifier = 4;

// The "asynchronous key state" of every Windows virtual-key code, kept from the key events.
// Readable from any thread.
class KeyStateTable {
 public:
  bool IsDown(int virtual_key) const {
    return virtual_key >= 0 && virtual_key < 256 && down_[virtual_key].load(std::memory_order_relaxed);
  }
  void Set(int virtual_key, bool down) {
    if (virtual_key >= 0 && virtual_key < 256) down_[virtual_key].store(down, std::memory_order_relaxed);
  }
  void ReleaseAll() {
    for (auto& d : down_) d.store(false, std::memory_order_relaxed);
  }

 private:
  std::array<std::atomic<bool>, 256> down_{};
};

}  // namespace tam::platform
