#pragma once
#include <optional>

namespace tam::bms {

// The library's own channel numbers, as the program's event walks read them.
inline constexpr int kBackgroundChannel = 1;  // a key sound that plays by itself
inline constexpr int kTempoChannel = 3;       // value: the new tempo in whole beats per minute
inline constexpr int kScratchChannel = 12;    // the chart's turntable (chart channel 16)
inline constexpr int kKey6Channel = 18;       // keys 6 and 7 (chart channels 18, 19)
inline constexpr int kKey7Channel = 19;

// The library channel of a key the player presses, for a chart's player-one key channel
// (11..19; long-note channels 51..59 map as their key). The Be-Music Script stage puts library
// channels 11..16 on lanes 1, 0, 3, 5, 4, 2; the chart's turntable (16) and keys 1..5 (11..15)
// are numbered so that they land on lanes 0..5 from left to right:
//
//   chart key     turntable  key 1  key 2  key 3  key 4  key 5  key 6  key 7
//   chart channel    16        11     12     13     14     15     18     19
//   library chan.    12        11     16     13     15     14     18     19
//
// Keys 6 and 7 keep their numbers: a chart that uses them is a seven-key chart (ChartKeys),
// whose seven keys take the seven lanes and whose turntable the game plays by itself. The foot
// pedal (17) has no lane: nullopt, and the caller makes it a background sound so that the music
// stays whole. The same goes for every player-two channel.
std::optional<int> PlayerKeyChannel(int chart_channel);

// The keys a chart is played with, decided once when it is opened: five keys and the turntable,
// or seven keys (notes on keys 6 or 7, long notes included) with the turntable played by the game.
enum class ChartKeys { kFive, kSeven };
// True for a chart channel whose objects play key sounds: background (01), either player's keys
// (11..19, 21..29) and long notes (51..59, 61..69).
bool SoundingChartChannel(int chart_channel);

}  // namespace tam::bms
