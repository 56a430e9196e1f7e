#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tam {

// Music time: 768 ticks per quarter note.
inline constexpr uint32_t kTicksPerQuarter = 768;
// Tempo of a sequence before its first tempo event: 120 beats per minute.
inline constexpr uint32_t kDefaultMicrosPerQuarter = 500'000;

enum class MidiEventKind : uint8_t {
  kChannel,  // a channel message: status (0x80..0xEF), data1, data2 (unused bytes 0)
  kSysEx,    // system exclusive: `data` holds the whole message from F0 (or F7) on
  kTempo,    // a tempo change: micros_per_quarter
};

// One event of a Standard MIDI File, its time converted to music time.
struct MidiEvent {
  uint32_t tick = 0;
  MidiEventKind kind = MidiEventKind::kChannel;
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
  uint16_t track = 0;
  uint32_t micros_per_quarter = 0;
  std::vector<uint8_t> data;
};

// A time signature from `tick` on: bars of `numerator` notes of 1 / 2^`denominator_power`.
struct MeterChange {
  uint32_t tick = 0;
  uint8_t numerator = 4;
  uint8_t denominator_power = 2;
};

// What a name meta event of a track names: the track (0x03) or an instrument (0x04).
enum class MidiNameKind : uint8_t { kTrack, kInstrument };

// A track's name for itself or for one of its instruments.
struct MidiTrackName {
  uint16_t track = 0;
  MidiNameKind kind = MidiNameKind::kTrack;
  int8_t channel = -1;  // 0..15 under a channel prefix (meta 0x20), -1 without: the whole track
  std::string text;     // as stored
};

// A whole file: the events of every track merged by time (events at the same tick keep their
// order: first by track, then by their place in the track), and the tick of the last event or
// end of track, and the texts that name the song.
struct MidiSequence {
  std::vector<MidiEvent> events;
  uint32_t end_tick = 0;
  uint16_t format = 0;
  uint16_t track_count = 0;
  std::vector<MeterChange> meters;  // its time signatures by tick (those of one tick in file order)
  std::string name;       // the first track's first name meta event (the song's title, by custom), as stored
  std::string copyright;  // the first copyright meta event of any track, as stored
  std::vector<MidiTrackName> names;  // the names of every track, in track order (see ReadStandardMidiFile)
};

}  // namespace tam
