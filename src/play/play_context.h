#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <random>

#include "song/song_track.h"

namespace tam {

class CTamMusic;
class MascotSink;
class PlayEngine;

// Everything a press, a release or a frame's scheduler step reads or reaches besides the part
// itself. The song object gives the song clock, tempo, speed, soften-accompaniment and mix
// mode, and the parts whose meters a press lights.
struct PlayContext {
  CTamMusic& music;
  PlayEngine& engine;
  int hit_threshold = 12;        // the edition's: a press is a Hit above it
  uint32_t wall_clock = 0;       // microseconds, as the stage last read its timer
  // The song clock at which the press or release being handled happened (read when its key
  // event arrived); none: the frame's, the song object's song clock.
  std::optional<int32_t> action_clock;
  bool game_current = true;      // presses count only while a game stage for our songs is current
  std::array<uint8_t, kLaneCount> lane_velocity{};  // the controller key holding each lane, 0: none
  MascotSink* mascot = nullptr;  // hears the judgements (none in some tests)
  std::minstd_rand* random = nullptr;  // picks the mascot's frame; none: frame 0
};

}  // namespace tam
