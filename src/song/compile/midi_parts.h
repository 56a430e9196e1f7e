#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sound/midi_sequence.h"

namespace tam {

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
  std::vector<std::string> names;  // the names the file gives it, as stored (CollectParts)

  bool IsDrums() const { return channel == kDrumChannel; }
};

// What CollectParts left out of a file with more than kMaxSongParts parts.
struct DroppedParts {
  size_t parts = 0;
  size_t notes = 0;
};

// Splits a sequence into parts: one per (track, channel) pair that has notes, in track order
// and then channel order. Of more than kMaxSongParts pairs, the kMaxSongParts with the most
// notes are kept (among equals, the one whose first note comes first); `dropped`, when given,
// counts the others and their notes. A format-0 file (every channel on one track) gives one
// part per channel.
//   Pairing: a note-on of velocity 0 is a note-off; overlapping notes of one key in one part
//   pair first-in first-out; a note never switched off lasts to the end of the song
//   (`sequence.end_tick`); an off without an open note is ignored.
//   Program code: the last program change on the part's channel (from any track) at or before
//   the tick of the part's first note, 0 when there is none; bit 31 set on channel 10.
//   Names: the track and instrument names of the part's track (`sequence.names`) that are not
//   under another channel's prefix, but not the first track's own name, which is the song's
//   title (MidiSongTitle).
std::vector<MidiPart> CollectParts(const MidiSequence& sequence, DroppedParts* dropped = nullptr);

}  // namespace tam
