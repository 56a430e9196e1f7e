#pragma once
#include <cstdint>

#include "sound/performance_types.h"

namespace tam {

// What play needs of the music engine: its song clock and the notes play sends. The game
// uses the sound engine (EarDsPlayEngine); tests put a recorder with a clock of their own here.
class PlayEngine {
 public:
  virtual ~PlayEngine() = default;
  // Music time now minus the music time at which the song's sequence started, in ticks.
  virtual int32_t SongClock() = 0;
  // Sounds `note` for its length, at once or at its start time.
  virtual void SendNote(const MusicNote& note, NoteTiming timing) = 0;
  // Starts (kOn) or ends (kOff) a held note.
  virtual void SendNoteGate(const MusicNote& note, NoteGate gate) = 0;
};

}  // namespace tam
