#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "song/tam_format.h"
#include "sound/midi_sequence.h"

namespace tam {

// The compiler's version, raised whenever it makes another song of the same MIDI file (another
// default part, other lanes, ...): the song cache keys on it, so songs made before are made again.
inline constexpr int kSongCompilerVersion = 2;
// Notes at least this long become hold notes unless told otherwise: a dotted quarter.
inline constexpr uint32_t kDefaultHoldTicks = 1152;
// A track block stores its event count in 16 bits.
inline constexpr size_t kMaxPartNotes = 65535;

struct CompileOptions {
  uint32_t hold_ticks = kDefaultHoldTicks;
  // 0-based MIDI channels whose notes make the mix part; empty: the tune, DefaultPart
  // (tune_part.h), a drum part only when there is nothing else.
  std::vector<uint8_t> mix_channels;
};

// What became of one part, for the compiler's report.
struct PartSummary {
  int slot = 0;
  uint16_t track = 0;
  uint8_t channel = 0;  // 0-based
  uint32_t program_code = 0;
  size_t notes = 0;
  size_t holds = 0;
  size_t player_notes = 0;
};

struct CompiledSong {
  std::vector<TamTrackBlock> tracks;  // kTrackSlots blocks: the parts, empty ones, the mix part
  std::vector<PartSummary> parts;     // the choosable parts, then the mix part (slot 16)
  std::vector<std::string> warnings;  // parts left out, notes that could not get a lane of their own
};

// Turns a MIDI sequence into the track blocks of a song.
//   Parts: those of CollectParts (tamc/midi_parts.h), in slots 0 upward; the mix part in
//     slot 16. Every note of a part is kept, so that the part sounds whole when the program
//     plays it.
//   Events: start and length from the MIDI file; status 0x90 | channel; note and velocity;
//     lane code = the part's slot (its colour, and the part whose meter a press lights);
//     hold note when length >= hold_ticks (never on channel 10: a drum sounds the same however
//     long its key is held); sorted by start, then note.
//   Lanes: PitchLane of the note, then LayOutLanes (tamc/lane_layout.h) so that no lane holds
//     two notes at once within the part. Channel-10 parts get the drum lane table's lanes and
//     no layout, because the game assigns drum lanes from that table itself when it loads.
//   Mix part: the notes of the chosen parts, merged by start (then note, then slot), laid out
//     afresh from their pitch (or drum) lanes across all of them, each keeping its part's lane
//     code; all are player notes, and the same notes are marked as player notes in their own
//     parts. Drum notes outside the drum lane table stay out of the mix: the game plays them
//     itself. Its program code is that of the first chosen part.
// Of more than 16 parts, the 16 with the most notes are kept and a warning says so.
// Fails (nullopt, `error` says why) on a sequence without notes, a --mix channel without notes,
// an empty mix part, or a part of more than 65535 notes.
std::optional<CompiledSong> CompileSong(const MidiSequence& sequence, const CompileOptions& options,
                                        std::string* error = nullptr);

}  // namespace tam
