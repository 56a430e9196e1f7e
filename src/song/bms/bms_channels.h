#pragma once
#include <optional>

namespace tam::bms {

// The library's own channel numbers, as the program's event walks read them.
inline constexpr int kBackgroundChannel = 1;  // a key sound that plays by itself
inline constexpr int kTempoChannel = 3;       // value: the new tempo in whole beats per minute

// The library channel of a key the player presses, for a chart's player-one key channel
// (11..19; long-note channels 51..59 map as their key). The Be-Music Script stage puts library
// channels 11..16 on lanes 1, 0, 3, 5, 4, 2; the chart's turntable (16) and keys 1..5 (11..15)
// are numbered so that they land on lanes 0..5 from left to right:
//
//   chart key     turntable  key 1  key 2  key 3  key 4  key 5
//   chart channel    16        11     12     13     14     15
//   library chan.    12        11     16     13     15     14
//   stage lane        0         1      2      3      4      5
//
// The foot pedal (17) and keys 6 and 7 (18, 19) have no lane: nullopt, and the caller makes them
// background sounds so that the music stays whole. The same goes for every player-two channel.
std::optional<int> PlayerKeyChannel(int chart_channel);

// True for a chart channel whose objects play key sounds: background (01), either player's keys
// (11..19, 21..29) and long notes (51..59, 61..69).
bool SoundingChartChannel(int chart_channel);

}  // namespace tam::bms
