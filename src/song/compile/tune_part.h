#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "song/compile/midi_parts.h"

namespace tam {

// Notes of one part that start closer together than this (a 32nd note) sound as one chord: a
// strummed or rolled chord spreads its notes by less.
inline constexpr uint32_t kChordSpreadTicks = 96;
// The spans in which MeasureTune counts where a part plays: four beats.
inline constexpr uint32_t kTuneSpanTicks = 4 * kTicksPerQuarter;

// Whether a name of a part (a MIDI track or instrument name) says that it is the tune: one of
// its words begins with melody, lead, vocal, voice, solo, tune or theme in any letter case
// ("Lead Guitar", "VOCALS", "Melody2", "PianoSolo"), and none with back, counter, harmon or
// accomp ("Backing Vocals", "Counter-melody", "Vocal Harmony"). A word begins at the start of
// the name, after a character that is no letter, and at a capital after a small letter. A
// General MIDI instrument's own name ("Voice Oohs", "Synth Voice", "Lead 1 (square)",
// "Square Lead", ...) never counts: sequencers name tracks after their instrument, which says
// how a part sounds, not what it plays.
bool NameSaysTune(std::string_view name);

// What the choice of the tune sees of a part.
struct TuneMeasure {
  double mean_pitch = 0;   // the mean key number of its notes
  double alone_share = 0;  // the share of its notes that no other note of it starts within
                           // kChordSpreadTicks of
  size_t notes = 0;
  size_t spans = 0;  // the kTuneSpanTicks spans (counted from tick 0) in which it starts a note
};

// The measure of a part whose notes are in ascending order of start (as CollectParts gives them).
TuneMeasure MeasureTune(const MidiPart& part);

// How much a part sounds like a tune: its mean pitch, less an octave for a part all in chords
// (a share of it for a part partly in chords). A tune is a line of single notes above the
// accompaniment; chords, however high, are harmony. In semitones: mean_pitch - 12 x (1 - alone).
double TuneScore(const TuneMeasure& measure);

// The part a player most likely wants to play, the tune, as an index into `parts` (which must
// not be empty):
//  1. Drums are never the tune; only a song of drums alone gets its busiest drum part (the
//     first of equals).
//  2. A tune has enough notes to play through the song: at least a sixth as many as the
//     busiest part, in at least a third of the spans where any part plays. A bell line,
//     a fill or a short solo, however high, is not the tune. (When no part has both, all do.)
//  3. Of those, the parts that a name says is the tune (NameSaysTune) are the only choice,
//     when there are any.
//  4. The one with the highest TuneScore; the first of equals.
size_t DefaultPart(std::span<const MidiPart> parts);

}  // namespace tam
