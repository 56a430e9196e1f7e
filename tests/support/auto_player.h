#pragma once
// "Perfect automatic play": presses every note of the human part at its music time through the
// real key-state path (KeyStateTable, PollLaneKeys inside PlayState's frames) and the judgement,
// on a song clock that the player moves itself. Hold notes are released at their ends, plain
// notes in the next frame at the same clock.
#include <cstdint>
#include <vector>

#include "shell/edition.h"

namespace tam {
class CTamMusic;
}

namespace tam::test {

// A tempo change of the song at music time `tick`.
struct TempoChange {
  int32_t tick = 0;
  int bpm = 120;
};

struct AutoPlayOptions {
  // Every press this many milliseconds late (negative: early); releases stay on time.
  int press_offset_ms = 0;
  // The song's tempo changes in tick order; empty: the song object's tempo throughout.
  std::vector<TempoChange> tempo_map;
};

struct AutoPlayReport {
  int frames = 0;          // frames run
  int presses = 0;         // lane keys pressed
  int forced_releases = 0; // lanes released early because their next note came while held
};

// Makes slot `part` of the loaded `music` the human part (slot 16: mix mode) and plays it to the
// end in `edition`; the judgement state is left in the human part for the caller to read.
AutoPlayReport AutoPlay(CTamMusic& music, int part, const Edition& edition, const AutoPlayOptions& options = {});

}  // namespace tam::test
