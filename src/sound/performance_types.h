#pragma once
#include <cstdint>

namespace tam {

// A note as the program sends it to the music: the fields of the song's note record that
// playing needs.
struct MusicNote {
  uint8_t status = 0x90;  // the low nibble is the channel
  uint8_t note = 60;
  uint8_t velocity = 100;
  int32_t start = 0;   // music ticks from the segment start (used by timed notes)
  int32_t length = 0;  // music ticks the note lasts
};

// When a note sounds: at once, or at segment start + the note's start time.
enum class NoteTiming { kImmediate, kAtStartTime };

// A held note's two ends.
enum class NoteGate { kOff, kOn };

// What the message filter tells the song object (drained on the main thread).
struct MusicReport {
  enum class Kind : uint8_t { kTempo, kProgram };
  Kind kind = Kind::kTempo;
  int tempo = 0;           // kTempo: the new tempo in whole beats per minute
  int32_t song_clock = 0;  // kTempo: the song clock at the change (music ticks)
  int channel = 0;         // kProgram
  int program = 0;         // kProgram
  uint64_t segment = 0;    // which start of a segment made it: the serial of its Play command
};

}  // namespace tam
