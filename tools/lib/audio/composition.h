#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "audio/audio_buffer.h"
#include "common/result.h"

namespace tam::tools {

// Music is written as a composition source: a text format of tempo, tracks (MIDI channels
// with General MIDI programs), patterns of notes and sections that stack patterns, played
// in order. The source's own header documents the format for the composer; in short:
//
//   tempo 120                         quarter notes per minute
//   meter 4/4                         beats per bar / beat unit
//   swing 0.56 [8|16]                 first note of each pair of eighths (sixteenths) gets this
//                                     share of the pair; 0.5 is straight
//   reverb room= damp= width= level=  synthesiser reverb (0..1 each)
//   chorus level= depth= speed= voices=
//   level -23                         rendered (gated) RMS level in dBFS (default: our music's)
//   peak -1                           the highest sample the rendering may reach, dBFS (default
//                                     -1); a louder piece is rendered below its level instead
//   loop yes|no                       the end leads back to the start (the tail is mixed in)
//   track NAME channel=1..16 program=1..128 [bank=] [volume=0..127] [pan=-1..1]
//         [reverb=0..127] [chorus=0..127] [gate=0.05..1] [transpose=-48..48]
//   pattern NAME ... end              notes, one token each (below), whole bars long
//   section NAME ... end              lines "TRACK ITEM..."; ITEM is PATTERN, PATTERN+N or
//                                     PATTERN-N (transposed N semitones), each optionally *COUNT;
//                                     shorter track lines repeat to the longest line; a line
//                                     "tempo N" sets the tempo where the section starts, and
//                                     "tempo N M" glides from N to M over it, a step each beat
//   play ITEM...                      sections in order; SECTION*COUNT, ( ... )*COUNT
//
// Pattern tokens: a note C4 (middle C), F#3, Bb5; a drum name (kick, snare, hat, ...) or a
// key number n36; a chord [C4 E4 G4]; a rest r. Each may carry a duration :4 (quarter), :8.
// (dotted), :8t (triplet), :2+8 (tied sum) and a velocity @1..127; both stay in force for
// the following tokens of the pattern until changed (starting at :4 and @100).
// "|" checks that a bar ends there. "( ... )*N" repeats the tokens inside. A '#' at the start
// of a word begins a comment that runs to the end of the line (inside a word it is a sharp).

// Ticks per quarter note of the composition's time grid.
inline constexpr int kTicksPerQuarter = 480;

struct CompositionTrack {
  std::string name;
  int channel = 0;   // 0-based; 9 is the General MIDI drum channel
  int program = 0;   // 0-based
  int bank = 0;
  int volume = 100;
  double pan = 0.0;
  int reverb = 40;
  int chorus = 0;
  double gate = 0.9;  // share of each note's duration that it sounds (not for drums)
  int transpose = 0;
  int line = 0;
};

struct PatternNote {
  int tick = 0;     // from the pattern start
  int length = 0;   // ticks
  int key = 60;
  int velocity = 100;
};

struct Pattern {
  std::string name;
  int length = 0;  // ticks, whole bars
  std::vector<PatternNote> notes;
  int line = 0;
};

struct SectionItem {
  int pattern = 0;    // index into Composition::patterns
  int transpose = 0;
};

struct SectionPart {
  int track = 0;  // index into Composition::tracks
  std::vector<SectionItem> items;  // repeats already expanded
  int length = 0;  // ticks of one pass through the items
};

struct Section {
  std::string name;
  std::vector<SectionPart> parts;
  int length = 0;  // ticks: the longest part
  int line = 0;
  double tempo = 0.0;      // quarter notes a minute from the section's start; 0 keeps the tempo
  double tempo_end = 0.0;  // when set, the tempo glides to this by the section's last beat
};

// The tempo in force from `tick` on (until the next change).
struct TempoChange {
  int64_t tick = 0;
  double bpm = 120.0;
};

struct ReverbSettings {
  double room = 0.5;
  double damp = 0.4;
  double width = 0.8;
  double level = 0.5;
};

struct ChorusSettings {
  bool enabled = false;
  double level = 1.0;
  double depth = 6.0;
  double speed = 0.3;
  int voices = 3;
};

struct Composition {
  double tempo = 120.0;
  int beats_per_bar = 4;
  int beat_unit = 4;
  double swing = 0.5;
  int swing_unit = 8;
  ReverbSettings reverb;
  ChorusSettings chorus;
  double level_db = kMusicRmsDb;      // gated RMS of the rendering
  double peak_db = kPeakCeilingDb;    // ceiling of its samples
  bool loop = true;
  std::vector<CompositionTrack> tracks;
  std::vector<Pattern> patterns;
  std::vector<Section> sections;
  std::vector<int> play;  // section indices in playing order, repeats expanded
  // The sections' tempo lines laid out along the play order, ascending and each differing
  // from the tempo before it; `tempo` holds before the first.
  std::vector<TempoChange> tempo_changes;

  int BarTicks() const { return beats_per_bar * kTicksPerQuarter * 4 / beat_unit; }
  int BeatTicks() const { return kTicksPerQuarter * 4 / beat_unit; }
};

// The short name a pattern gives General MIDI percussion key `key` ("snare" for 38); empty when
// it has none.
std::string DrumName(int key);

// Parses a composition source; errors read "file:line: message".
Result<Composition> ParseComposition(std::string_view text, std::string_view file);
// Reads and parses a composition file; the error says what could not be read or where.
Result<Composition> LoadCompositionFile(const std::string& path);

}  // namespace tam::tools
