#pragma once
#include <cstdint>

namespace tam {

// One note of a part, as loaded from a song file (times in music ticks, 768 a quarter note).
struct SongEvent {
  uint32_t start = 0;
  uint32_t length = 0;
  uint8_t status = 0;    // MIDI status byte; its low nibble is the channel (9: drums)
  uint8_t note = 0;
  uint8_t velocity = 0;
  int32_t judged = 0;    // set once the note has been judged
  int32_t player_note = 0;  // in mix mode the player plays it, not the scheduler
  int16_t lane = 0;      // 0..6
  int32_t hold = 0;      // a hold note
  int16_t lane_code = 0; // colours the note
  int32_t black_key = 0; // note mod 12 is 1, 3, 6, 8 or 10

  uint8_t Channel() const { return status & 0x0F; }
};

// True for the notes of the black keys.
inline bool IsBlackKey(uint8_t note) {
  const int n = note % 12;
  return n == 1 || n == 3 || n == 6 || n == 8 || n == 10;
}

}  // namespace tam
