#pragma once
#include <atomic>
#include <cstdint>

namespace tam::platform {

// The source of time for everything the player sees: real monotonic time, or a test clock
// that only moves when the program waits, so scripted runs are exact and fast.
class Clock {
 public:
  virtual ~Clock() = default;
  // Microseconds since an arbitrary start; never decreases.
  virtual uint64_t NowMicros() const = 0;
  // Blocks for about `micros` (the test clock advances by exactly that much instead).
  virtual void Sleep(uint64_t micros) = 0;
  // Sleeps until NowMicros() >= deadline.
  void SleepUntil(uint64_t deadline) {
    const uint64_t now = NowMicros();
    if (deadline > now) Sleep(deadline - now);
  }
  virtual bool IsTestClock() const { return false; }
};

class RealClock final : public Clock {
 public:
  uint64_t NowMicros() const override;
  void Sleep(uint64_t micros) override;
};

class TestClock final : public Clock {
 public:
  uint64_t NowMicros() const override { return now_.load(std::memory_order_acquire); }
  void Sleep(uint64_t micros) override { Advance(micros); }
  void Advance(uint64_t micros) { now_.fetch_add(micros, std::memory_order_acq_rel); }
  bool IsTestClock() const override { return true; }

 private:
  std::atomic<uint64_t> now_{1'000'000};
};

// The kit's high-resolution timer: an unsigned 32-bit count of microseconds since its last start.
class Timer {
 public:
  explicit Timer(const Clock& clock) : clock_(clock) {}
  void Start() { start_ = clock_.NowMicros(); running_ = true; }
  void Stop() { stopped_at_ = clock_.NowMicros(); running_ = false; }
  // Microseconds since the last Start (frozen while stopped), wrapping at 2^32.
  uint32_t Read() const {
    const uint64_t now = running_ ? clock_.NowMicros() : stopped_at_;
    return static_cast<uint32_t>(now - start_);
  }

 private:
  const Clock& clock_;
  uint64_t start_ = 0;
  uint64_t stopped_at_ = 0;
  bool running_ = false;
};

// A random number in 0..n-1 (0 when n <= 0), from the program's one generator.
int RandomBelow(int n);

}  // namespace tam::platform
