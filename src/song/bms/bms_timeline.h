#pragma once
#include <cstdint>
#include <vector>

#include "song/bms/bms_channels.h"
#include "song/bms/bms_chart.h"
#include "song/tempo_map.h"

namespace tam::bms {

// Ticks of one whole note (four quarters of 768) at measure length 1.
inline constexpr int64_t kTicksPerMeasure = 4 * 768;
// A stop is counted in 1/192 of a whole note: 16 ticks, whatever the measure length.
inline constexpr int64_t kTicksPerStopUnit = kTicksPerMeasure / 192;
// Events later than this are dropped (the program keeps times in 32 bits).
inline constexpr int64_t kMaxTick = int64_t{1} << 30;

// One event of the timeline in the library's numbering.
struct BmsEvent {
  int32_t tick = 0;
  int32_t end_tick = 0;  // a long note's end; equals tick for every other event
  int channel = 0;       // kBackgroundChannel, kTempoChannel or a player key channel 11..16, 18, 19
  int value = 0;         // definition number 1..1295 of the key sound, or the tempo
  uint32_t order = 0;    // the object's place in the file
  int chart_channel = 0; // the channel as the chart writes it (Channel("51") for a long note's head)
  int definition = 0;    // the #WAVxx number the chart writes for a sound (value before numbering)
};

// The chart's objects as a timeline sorted by tick (stable in file order):
// - a place at measure m, fraction a/b, is at the exact tick
//     3072 * (start(m) + length(m) * a / b), start(m) = the sum of the lengths before m,
//   computed in whole numbers (lengths in millionths) and rounded once to the nearest tick,
//   halves up;
// - stops (channel 09) make no event and add no ticks: the clock stands during them (BuildTempoMap);
// - a tempo event's value is its tempo in whole beats per minute, halves up (the exact one, also
//   of channel 08's #BPMxx, is in the tempo map);
// - on channels other than 01 a later object at the same place replaces an earlier one;
// - long notes (51..59 pairs, or a note closing with #LNOBJ) become their head, end_tick set.
std::vector<BmsEvent> BuildTimeline(const BmsChart& chart);
// Seven keys when an event of the timeline lies on key 6 or 7, else five keys and the turntable.
ChartKeys KeysOf(const std::vector<BmsEvent>& events);

// The chart's tempo map: #BPM from its zero, then every tempo change at its tick (channel 03's
// hexadecimal tempos, channel 08's exact #BPMxx; at one tick the last in the file holds), and
// every stop (channel 09) at its tick, lasting its #STOPxx of 1/192 of a whole note as 16 ticks
// each at the tempo there (whatever the measure length), the clock standing meanwhile.
TempoMap BuildTempoMap(const BmsChart& chart);

// The exact-rational tick of a place rounded as above (without stops).
int64_t PositionTick(const BmsChart& chart, const Position& position);

// The ticks at which measures 0, 1, ... begin, up to the end of the last measure any object
// lies in (at least the end of measure 0), by the chart's measure lengths.
std::vector<int64_t> MeasureStartTicks(const BmsChart& chart);

// Whole beats per minute of a tempo (halves up), at least 1.
int RoundTempo(double bpm);

}  // namespace tam::bms
