#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "song/song_track.h"

namespace tam::platform {
class KeyStateTable;
}

namespace tam {

// A note the demonstration player presses: its lane and the clock of its press and release.
struct AutoNote {
  int lane = 0;
  int32_t press = 0;
  int32_t release = 0;
};

// The demonstration player (--autoplay): holds the lane keys of the key-state table for the notes
// of a chart or part, as a player's fingers would, so the stage's own key polling judges them.
class AutoPresser {
 public:
  // Starts again at the first note with every lane free.
  void Reset();
  // Lets go of every lane it holds (the stage is left): no key stays down for the next screen.
  void ReleaseAll(platform::KeyStateTable& keys, const std::array<uint32_t, kLaneCount>& lane_keys);
  // Before the frame that reads `clock`: releases the lanes whose note has ended and presses the
  // lanes of the notes due by then. `note(i)` describes note i of `count` (nullopt: nothing to
  // press); `lane_keys` are the virtual keys of the lanes.
  void Step(int32_t clock, size_t count, const std::function<std::optional<AutoNote>(size_t)>& note,
            platform::KeyStateTable& keys, const std::array<uint32_t, kLaneCount>& lane_keys);

 private:
  size_t next_ = 0;
  std::array<int32_t, kLaneCount> release_ = EveryLane(int32_t{-1});
};

}  // namespace tam
