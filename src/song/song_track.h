#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "song/song_event.h"
#include "song/tam_format.h"

namespace tam {

class InstrumentList;

// One part of the loaded song: its notes and what the song object knows of it. (Judgement and
// score state join it with play.)
struct SongTrack {
  std::vector<SongEvent> events;
  uint32_t program_code = 0;
  int32_t silenced = 0;      // the scheduler does not play this part's notes by itself
  int32_t player_flag1 = 0;  // set on the human part only
  int32_t player_flag2 = 0;
  int16_t slot = 0;
  int16_t instrument_class = 0;
  int16_t instrument_index = 236;
  int16_t peak_velocity = 0;
  int32_t last_note_end = 0;
  std::array<int32_t, 7> lane_slots{};  // per-lane note records of the scheduler, cleared at load

  // Empties the part for the next song.
  void Reset(int16_t slot_index);
  // Fills the instrument index and class from the program code.
  void LookUpInstrument(const InstrumentList& list);
  // The MIDI channel of the part: that of its first note (-1 without notes).
  int Channel() const { return events.empty() ? -1 : events.front().Channel(); }
};

}  // namespace tam
