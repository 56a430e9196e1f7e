#pragma once
#include "play/play_engine.h"

namespace tam {

class CEarDS;

// Play's view of the program's sound engine.
class EarDsPlayEngine final : public PlayEngine {
 public:
  explicit EarDsPlayEngine(CEarDS& engine) : engine_(engine) {}
  // The performance's song clock (0 before the music starts).
  int32_t SongClock() override;
  // Hands the note to the engine (a failure to send is the engine's fatal error).
  void SendNote(const MusicNote& note, NoteTiming timing) override;
  // Hands the gate to the engine; a full queue loses the gate, as a lost MIDI message would.
  void SendNoteGate(const MusicNote& note, NoteGate gate) override;
  bool SetSpeed(double share) override;
  bool SeekSong(int32_t tick) override;
  bool HoldSongAt(double tick) override;
  bool HoldSong() override;
  bool ResumeSong() override;
  bool EndSoundingNotes() override;

 private:
  CEarDS& engine_;
};

}  // namespace tam
