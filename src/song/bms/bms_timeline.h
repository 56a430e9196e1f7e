#pragma once
#include <cstdint>
#include <vector>

#include "song/bms/bms_channels.h"
#include "song/bms/bms_chart.h"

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
};

// The chart's objects as a timeline sorted by tick (stable in file order):
// - a place at measure m, fraction a/b, is at the exact tick
//     3072 * (start(m) + length(m) * a / b), start(m) = the sum of the lengths before m,
//   computed in whole numbers (lengths in millionths) and rounded once to the nearest tick,
//   halves up;
// - every stop (channel 09, #STOPxx) before a place adds round(16 * #STOPxx) ticks to it, halves
//   up: a stop lasts that long at the tempo of its moment, and the clock runs at that tempo;
//   events at the stop's own place come before the gap, so a tempo change there holds for it;
// - tempo changes of channel 08 (#BPMxx) are rounded to whole beats per minute, halves up;
// - on channels other than 01 a later object at the same place replaces an earlier one;
// - long notes (51..59 pairs, or a note closing with #LNOBJ) become their head, end_tick set.
std::vector<BmsEvent> BuildTimeline(const BmsChart& chart);
// Seven keys when an event of the timeline lies on key 6 or 7, else five keys and the turntable.
ChartKeys KeysOf(const std::vector<BmsEvent>& events);

// The exact-rational tick of a place rounded as above (without stops).
int64_t PositionTick(const BmsChart& chart, const Position& position);

// Whole beats per minute of a tempo (halves up), at least 1.
int RoundTempo(double bpm);

}  // namespace tam::bms
