/*
 * Resets a part to its defaults under a given slot, and derives its instrument fields from the
 * program code, which must be set beforehand.
 */
#include "song/song_track.h"

#include "song/instrument_list.h"

namespace tam {

void SongTrack::Reset(int16_t slot_index) {
  *this = SongTrack{};
  slot = slot_index;
}

void SongTrack::LookUpInstrument(const InstrumentList& list) {
  instrument_index = list.IndexOf(program_code);
  instrument_class = InstrumentClass(program_code);
}

}  // namespace tam
