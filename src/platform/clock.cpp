/*
 * Reads time from the steady clock, which changes to the wall clock do not move, and draws random
 * numbers from one generator seeded on first use.
 */
#include "platform/clock.h"

#include <chrono>
#include <random>
#include <thread>

namespace tam::platform {

uint64_t RealClock::NowMicros() const {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

void RealClock::Sleep(uint64_t micros) {
  std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

int RandomBelow(int n) {
  static std::mt19937 generator(std::random_device{}());
  if (n <= 0) return 0;
  // Both bounds are inclusive, so n = 6 gives 0 to 5.
  return std::uniform_int_distribution<int>(0, n - 1)(generator);
}

}  // namespace tam::platform
