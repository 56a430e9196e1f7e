#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "play/controller_lane_holds.h"
#include "song/song_track.h"

namespace tam::platform {
class KeyStateTable;
}

namespace tam {

// The default lane keys (Windows virtual-key codes), lanes 0 to 6: A, S, C, Space, M, L and
// the semicolon key of the US layout.
inline constexpr std::array<uint32_t, kLaneCount> kDefaultLaneKeys = {0x41, 0x53, 0x43, 0x20, 0x4D, 0x4C, 0xBA};

// What a press and a release of a lane do; the game stages choose their own.
class LaneHandlers {
 public:
  virtual ~LaneHandlers() = default;
  // The key of `lane` (0..6) went down while the lane was free.
  virtual void LaneDown(int lane) = 0;
  // The key of `lane` came up while the lane was held by the keyboard alone.
  virtual void LaneUp(int lane) = 0;
};

// Whether the player holds `lane` down now: its lane key on the keyboard, or a game controller's
// control bound to it (the music keyboard's keys are the lane velocities, apart).
bool LaneHeldByPlayer(int lane, const platform::KeyStateTable& keys, const std::array<uint32_t, kLaneCount>& lane_keys,
                      const ControllerLaneHolds& holds);

// Once per frame: for lanes 0 to 6 in order, a lane the player holds (its key, or a game
// controller) while it is free is a press; a lane held that the player holds no more, and no
// music-keyboard key holds, is a release.
void PollLaneKeys(const SongTrack& track, const platform::KeyStateTable& keys,
                  const std::array<uint32_t, kLaneCount>& lane_keys, const ControllerLaneHolds& holds,
                  const std::array<uint8_t, kLaneCount>& lane_velocity, LaneHandlers& handlers);

// The name of virtual-key code `code` shown by the key dialog; a code without one shows as its
// decimal number.
std::string KeyName(uint32_t code);

// The name of virtual-key code `code` as the screens that teach and play show it: the key
// dialog's name in the case a keyboard prints it ("Space", "LShift", "A", ";").
std::string KeyLabel(uint32_t code);

}  // namespace tam
