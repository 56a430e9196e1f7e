#pragma once
#include <array>
#include <cstdint>

#include "song/song_track.h"

namespace tam {

// The seven 16-bit sums that describe a played chart: over the part's notes in their stored
// order, a note on lane k (0..6; other lanes are skipped) adds 1 to s[k], the low 16 bits of its
// start to s[(k + 2) mod 7] and, for a hold note, the low 16 bits of its length to
// s[(k + 1) mod 7]; every addition wraps at 16 bits. They describe the chart, not the play.
std::array<uint16_t, 7> ChartSums(const SongTrack& track);

// The song's size as a ranking record names it: the notes of all parts plus the song's length
// in seconds (which already holds its 3 extra seconds), modulo 65536.
uint16_t SongSize(int total_note_count, int32_t length_seconds);

}  // namespace tam
