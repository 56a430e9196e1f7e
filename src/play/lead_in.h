#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "song/tempo_map.h"

namespace tam {

class KeySoundLibrary;
struct MidiSequence;
struct SongTrack;

// A song whose first playable note is due sooner after it is shown than two seconds, or two
// beats at the tempo it starts at, whichever is longer, starts later: by that much, and by as much
// more as the note needs to fall the whole note field.
inline constexpr int64_t kLeadInMicros = 2'000'000;
inline constexpr int kLeadInBeats = 2;
// A lead-in is never longer than this many ticks (whatever tempo a file claims), so the song clock
// stays far above the "long ago" of the lane records.
inline constexpr int64_t kLongestLeadIn = int64_t{1} << 24;

// What the lead-in of a song is measured from: its first playable note and when it is due.
struct SongOpening {
  std::optional<int64_t> first_note;  // tick of the first note the player plays; none: no note
  TempoMap tempo;                     // the song's tempo from its zero (the lead-in runs at its start)
};

// The wait before a song's zero. The song clock starts at -ticks and counts up to 0 at the
// tempo the song starts at, the music, the scheduler and the falling notes waiting together;
// `micros` is the same wait in real time. Zero when the first note is late enough.
struct LeadIn {
  int32_t ticks = 0;
  int64_t micros = 0;
  double start_bpm = 120.0;  // the tempo the lead-in runs at
};

// The lead-in of `opening`: none when its first note is due kLeadInMicros and kLeadInBeats after
// the song's zero or later; otherwise what makes it due that late and no sooner than
// `field_ticks` (FallTicks: the ticks a note takes to fall the whole note field at the speed).
// Whole ticks, rounded up.
LeadIn ComputeLeadIn(const SongOpening& opening, int64_t field_ticks);

// The tempo map of a MIDI segment: its tempo at tick 0 (the last of that tick; 120 without one)
// and its later tempo changes before tick `before` (none: 120 beats per minute throughout).
TempoMap SequenceTempoMap(const MidiSequence* segment, int64_t before = INT64_MAX);

// The opening of one of our songs played on `human` (in mix mode its player notes) over the
// MIDI segment `segment` (its tempo events; none: 120 beats per minute throughout).
SongOpening TamSongOpening(const SongTrack& human, bool mix_mode, const MidiSequence* segment);
// The opening of the chart in `library`: its first note on a lane and the chart's tempo map.
SongOpening ChartOpening(const KeySoundLibrary& library);

}  // namespace tam
