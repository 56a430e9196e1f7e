#pragma once
#include <array>
#include <cstdint>

namespace tam {

// The lanes that game controllers hold now, as the keyboard's key-state table holds the lane
// keys: per lane, how many controls (of any devices) are down on it. The shell keeps it from the
// controllers' events; the play screens read it where they read the keyboard. Main thread only.
class ControllerLaneHolds {
 public:
  static constexpr int kLanes = 7;
  // A control bound to `lane` (0..6) went down / came up; other lanes are ignored.
  void Press(int lane) {
    if (lane >= 0 && lane < kLanes) ++count_[static_cast<size_t>(lane)];
  }
  void Release(int lane) {
    if (lane >= 0 && lane < kLanes && count_[static_cast<size_t>(lane)] > 0) --count_[static_cast<size_t>(lane)];
  }
  // Whether any control holds `lane`.
  bool Held(int lane) const { return lane >= 0 && lane < kLanes && count_[static_cast<size_t>(lane)] > 0; }

 private:
  std::array<uint16_t, kLanes> count_{};
};

}  // namespace tam
