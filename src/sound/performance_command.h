#pragma once
#include <cstdint>

#include "sound/midi_sequence.h"

namespace tam {

namespace platform {
class MidiSink;
}

// What the main and controller threads ask of the audio thread. Every command is carried out
// at the start of the next audio block, in the order sent; a timed note waits there for its
// music time.
enum class CommandKind : uint8_t {
  kNote,        // a note-on and, `duration` ticks later, its note-off
  kNoteOff,     // ends the sounding note of `key` on `channel` now
  kTempo,       // the tempo as written becomes `value` micros per quarter, now
  kGmReset,     // the General MIDI System On message, now
  kPlay,        // the loaded segment plays from music time `tick`
  kStop,        // the segment stops; every sounding and pending note ends; full speed, running
  kLoad,        // `sequence` (may be null) becomes the loaded segment, stopped
  kSongTempo,   // the filter's song tempo becomes `value` beats per minute
  kSelectSink,  // messages go to `sink` from now on; the old one's notes are ended
  kSpeed,       // music time runs at `value` (0..1] of the written tempo from now on
  kSeek,        // the segment starts at music time `tick` and goes on from its tick `duration`;
                // every note ends, a hold not reached yet is dropped
  kHold,        // music time stands: at music time `value` when `timed`, else now
  kResume,      // music time runs again from now (a hold not reached yet is dropped)
  kNotesOff,    // every sounding note ends now; nothing pending is dropped
};

struct MusicCommand {
  CommandKind kind = CommandKind::kNote;
  bool timed = false;  // kNote: at segment start + `tick`, else now
  uint8_t channel = 0;
  uint8_t key = 0;
  uint8_t velocity = 0;
  int64_t tick = 0;
  int64_t duration = 0;
  double value = 0.0;
  const MidiSequence* sequence = nullptr;
  platform::MidiSink* sink = nullptr;
  uint64_t serial = 0;  // main thread's commands: numbered, so retired objects can be freed
};

}  // namespace tam
