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

  // The transport of practice and pause (see CEarDS); each answers false when not taken.
  // The song plays at `share` (0 < share <= 1) of its tempo.
  virtual bool SetSpeed(double share) = 0;
  // The song goes on from its tick `tick`, every note ended (the song clock reads it from then).
  virtual bool SeekSong(int32_t tick) = 0;
  // The song clock stands once it reaches `tick`; HoldSong: from now on; ResumeSong: it runs again.
  virtual bool HoldSongAt(double tick) = 0;
  virtual bool HoldSong() = 0;
  virtual bool ResumeSong() = 0;
  // Every sounding note ends now.
  virtual bool EndSoundingNotes() = 0;
};

}  // namespace tam
