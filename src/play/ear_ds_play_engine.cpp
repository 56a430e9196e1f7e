/*
 * Forwards every PlayEngine call straight to the CEarDS that the object holds by reference, so
 * that engine must outlive it; the answers come back unchanged, and SetSpeed is the one call that
 * reaches a method of another name, SetMusicSpeed.
 */
#include "play/ear_ds_play_engine.h"

#include "sound/ear_ds.h"

namespace tam {

int32_t EarDsPlayEngine::SongClock() { return engine_.SongClock(); }

void EarDsPlayEngine::SendNote(const MusicNote& note, NoteTiming timing) { engine_.SendNote(note, timing); }

void EarDsPlayEngine::SendNoteGate(const MusicNote& note, NoteGate gate) { engine_.SendNoteGate(note, gate); }

bool EarDsPlayEngine::SetSpeed(double share) { return engine_.SetMusicSpeed(share); }
bool EarDsPlayEngine::SeekSong(int32_t tick) { return engine_.SeekSong(tick); }
bool EarDsPlayEngine::HoldSongAt(double tick) { return engine_.HoldSongAt(tick); }
bool EarDsPlayEngine::HoldSong() { return engine_.HoldSong(); }
bool EarDsPlayEngine::ResumeSong() { return engine_.ResumeSong(); }
bool EarDsPlayEngine::EndSoundingNotes() { return engine_.EndSoundingNotes(); }

}  // namespace tam
