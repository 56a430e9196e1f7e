/*
 * Forwards play's clock and note calls to a CEarDS held by reference, which must outlive this
 * adapter object.
 */
#include "play/ear_ds_play_engine.h"

#include "sound/ear_ds.h"

namespace tam {

int32_t EarDsPlayEngine::SongClock() { return engine_.SongClock(); }

void EarDsPlayEngine::SendNote(const MusicNote& note, NoteTiming timing) { engine_.SendNote(note, timing); }

void EarDsPlayEngine::SendNoteGate(const MusicNote& note, NoteGate gate) { engine_.SendNoteGate(note, gate); }

}  // namespace tam
