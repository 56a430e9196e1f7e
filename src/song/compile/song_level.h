#pragma once
#include <cstdint>
#include <span>

#include "song/song_event.h"
#include "sound/midi_sequence.h"

namespace tam {

// The easiest and the hardest level a song compiled without a level of its own gets.
inline constexpr int16_t kLowestComputedLevel = 1;
inline constexpr int16_t kHighestComputedLevel = 9;
// A part shorter than this counts as this long, so that a short part is not judged by a moment.
inline constexpr double kShortestPartSeconds = 4.0;

// How hard a part is to play: how many notes it asks for, and how fast the music goes.
struct PartPace {
  double notes_per_second = 0;   // its notes over the time from the first note's start to the last's
  double beats_per_minute = 0;   // quarter notes a minute over that time (the tempo, averaged)
};

// The pace of `events` (sorted by start, music ticks) timed with the sequence's tempo changes
// (120 beats per minute before the first). Every note counts, chords note by note; the time
// from the first start to the last counts as at least kShortestPartSeconds. A part whose notes
// all start at one moment has the tempo of that moment.
PartPace MeasurePartPace(std::span<const SongEvent> events, const MidiSequence& sequence);

// The level of a part from its pace:
//   level = round(0.65 x notes_per_second + beats_per_minute / 10 - 10), clamped to 1..9.
// The eight songs that ship with the game set their levels by hand for their own mix parts
// (the tune and its counter-line, 1.35 to 6 notes a second at 87 to 161 beats a minute); for
// those parts five computed levels equal the hand-set ones, two are 1 off and one 3 below.
int16_t LevelFromPace(const PartPace& pace);

}  // namespace tam
