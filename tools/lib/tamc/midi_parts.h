#pragma once
#include <cstdint>
#include <vector>

#include "common/result.h"
#include "sound/midi_sequence.h"

namespace tam::tools {

// A song holds at most 16 parts besides its mix part.
inline constexpr int kMaxSongParts = 16;
// MIDI channel 10 (index 9) is the drum channel; a drum part's program code has bit 31 set.
inline constexpr uint8_t kDrumChannel = 9;
inline constexpr uint32_t kDrumProgramBit = 0x80000000u;

// One note of a part as the MIDI file plays it (music ticks, 768 a quarter note).
struct PartNote {
  uint32_t start = 0;
  uint32_t length = 0;
  uint8_t note = 0;
  uint8_t velocity = 0;
};

// The notes of one (track, channel) pair of the MIDI file.
struct MidiPart {
  uint16_t track = 0;
  uint8_t channel = 0;        // 0..15
  uint32_t program_code = 0;  // the General MIDI program, with kDrumProgramBit on channel 10
  std::vector<PartNote> notes;  // in the order of their note-ons (ascending start)

  bool IsDrums() const { return channel == kDrumChannel; }
};

// Splits a sequence into parts: one per (track, channel) pair that has notes, in track order
// and then channel order, at most kMaxSongParts (more fails with a message that counts them).
//   Pairing: a note-on of velocity 0 is a note-off; overlapping notes of one key in one part
//   pair first-in first-out; a note never switched off lasts to the end of the song
//   (`sequence.end_tick`); an off without an open note is ignored.
//   Program code: the last program change on the part's channel (from any track) at or before
//   the tick of the part's first note, 0 when there is none; bit 31 set on channel 10.
Result<std::vector<MidiPart>> CollectParts(const MidiSequence& sequence);

}  // namespace tam::tools
