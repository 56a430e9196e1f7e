#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

namespace tam {

// A fixed-capacity, lock-free queue for exactly one producer thread and one consumer thread:
// how the main and controller threads hand the audio thread their commands, and how the audio
// thread hands back its reports. Neither side allocates, locks or waits.
template <typename T, size_t kCapacity>
class SpscQueue {
  static_assert(std::is_trivially_copyable_v<T>, "items are copied in and out by value");
  static_assert(kCapacity > 0 && (kCapacity & (kCapacity - 1)) == 0, "capacity: a power of two");

 public:
  // Producer thread: appends `item`; false (nothing changed) when the queue is full.
  bool Push(const T& item) {
    const size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == kCapacity) return false;
    items_[tail & (kCapacity - 1)] = item;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }
  // Consumer thread: takes the oldest item into `item`; false when the queue is empty.
  bool Pop(T& item) {
    const size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    item = items_[head & (kCapacity - 1)];
    head_.store(head + 1, std::memory_order_release);
    return true;
  }
  static constexpr size_t Capacity() { return kCapacity; }

 private:
  alignas(64) std::atomic<size_t> head_{0};  // next item to pop (consumer's)
  alignas(64) std::atomic<size_t> tail_{0};  // next free cell (producer's)
  std::array<T, kCapacity> items_{};
};

}  // namespace tam
