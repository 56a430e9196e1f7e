#include "song/compile/lane_layout.h"

#include <algorithm>
#include <array>

namespace tam {

int16_t PitchLane(uint8_t note) {
  // C C# D D# E F F# G G# A A# B
  static constexpr std::array<int16_t, 12> kLanes = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
  return kLanes[note % 12];
}

uint32_t LaneBusyTicks(const SongEvent& event, uint32_t short_window) {
  return event.hold ? std::max(event.length, short_window) : short_window;
}

int LayOutLanes(std::span<SongEvent> events, uint32_t short_window) {
  // Per lane, the end of the busy span that reaches furthest and the note that holds it. Since
  // events come in order of start, a lane is free at a start exactly when that end is not
  // past it.
  struct LaneState {
    uint64_t busy_until = 0;
    uint8_t note = 0;
  };
  std::array<LaneState, kLaneCount> lanes{};
  int stuck = 0;
  for (SongEvent& event : events) {
    const int wanted = std::clamp<int>(event.lane, 0, kLaneCount - 1);
    auto is_free = [&](int lane) { return lanes[static_cast<size_t>(lane)].busy_until <= event.start; };
    int chosen = wanted;
    if (!is_free(wanted)) {
      const int toward = event.note >= lanes[static_cast<size_t>(wanted)].note ? 1 : -1;
      chosen = -1;
      for (int step = 1; step < kLaneCount && chosen < 0; ++step) {
        for (int direction : {toward, -toward}) {
          const int lane = wanted + direction * step;
          if (lane >= 0 && lane < kLaneCount && is_free(lane)) {
            chosen = lane;
            break;
          }
        }
      }
      if (chosen < 0) {
        chosen = wanted;
        ++stuck;
      }
    }
    event.lane = static_cast<int16_t>(chosen);
    LaneState& state = lanes[static_cast<size_t>(chosen)];
    const uint64_t end = uint64_t{event.start} + LaneBusyTicks(event, short_window);
    if (end >= state.busy_until) state = {end, event.note};
  }
  return stuck;
}

}  // namespace tam
