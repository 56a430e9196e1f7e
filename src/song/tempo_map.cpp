/*
 * Converts between ticks and microseconds for a song whose tempo changes and which may stand still
 * at some ticks. The constructor merges changes and stops into segments ordered by tick, each with
 * its starting moment, stop time and tempo. A lookup finds its segment by binary search and
 * calculates from there. The first segment starts at tick 0, so one is always found; positions
 * before 0 run at the start tempo.
 */
#include "song/tempo_map.h"

#include <algorithm>
#include <cmath>

#include "sound/midi_sequence.h"

namespace tam {
namespace {

// Zero, infinity or NaN would spoil the division in MicrosPerTick and every later moment summed
// from it.
bool IsTempo(double bpm) { return std::isfinite(bpm) && bpm > 0.0; }

}  // namespace

double MicrosPerTick(double bpm) { return 60'000'000.0 / (bpm * kTicksPerQuarter); }

TempoMap::TempoMap(double start_bpm) : TempoMap(start_bpm, {}, {}) {}

TempoMap::TempoMap(double start_bpm, std::vector<TempoChange> changes, std::vector<TempoStop> stops)
    : start_bpm_(IsTempo(start_bpm) ? start_bpm : 120.0) {
  std::erase_if(changes, [](const TempoChange& c) { return c.tick < 0 || !IsTempo(c.bpm); });
  std::erase_if(stops, [](const TempoStop& s) { return s.tick < 0 || !(std::isfinite(s.ticks) && s.ticks > 0.0); });
  // Stable: at one tick the changes keep their order, and the last one holds.
  std::stable_sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });
  std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });

  // Each pass below uses up at least one change or stop and adds at most one segment, so the
  // vector never grows past this and references into it stay valid.
  segments_.reserve(changes.size() + stops.size() + 1);
  segments_.push_back({0, 0.0, 0.0, start_bpm_, MicrosPerTick(start_bpm_)});
  size_t c = 0;
  size_t s = 0;
  while (c < changes.size() || s < stops.size()) {
    const int64_t tick = std::min(c < changes.size() ? changes[c].tick : INT64_MAX,
                                  s < stops.size() ? stops[s].tick : INT64_MAX);
    // Events at tick 0 fold into the first segment instead of opening a second one there.
    if (tick > segments_.back().tick) {
      const Segment& last = segments_.back();
      // With m microseconds per tick, a 10-tick stop at tick 100 and a change at tick 200, the
      // segments start at 0, 100m and 210m.
      const double micros =
          last.micros + last.stop_micros + static_cast<double>(tick - last.tick) * last.micros_per_tick;
      segments_.push_back({tick, micros, 0.0, last.bpm, last.micros_per_tick});
    }
    Segment& segment = segments_.back();
    for (; c < changes.size() && changes[c].tick == tick; ++c) {
      segment.bpm = changes[c].bpm;
      segment.micros_per_tick = MicrosPerTick(segment.bpm);
    }
    // A stop lasts at the tempo its tick ends up with.
    for (; s < stops.size() && stops[s].tick == tick; ++s) segment.stop_micros += stops[s].ticks * segment.micros_per_tick;
  }
}

const TempoMap::Segment& TempoMap::SegmentAtTick(double tick) const {
  // Searching from the second segment keeps `after - 1` valid. A tick equal to a segment's start
  // belongs to that segment.
  const auto after = std::upper_bound(segments_.begin() + 1, segments_.end(), tick,
                                      [](double t, const Segment& s) { return t < static_cast<double>(s.tick); });
  return *(after - 1);
}

const TempoMap::Segment& TempoMap::SegmentAtMicros(double micros) const {
  const auto after = std::upper_bound(segments_.begin() + 1, segments_.end(), micros,
                                      [](double m, const Segment& s) { return m < s.micros; });
  return *(after - 1);
}

double TempoMap::MicrosAt(double tick) const {
  // Uses start_bpm_ rather than the first segment's tempo, which a change at tick 0 may have
  // replaced.
  if (tick < 0.0) return tick * MicrosPerTick(start_bpm_);
  const Segment& s = SegmentAtTick(tick);
  const double since = tick - static_cast<double>(s.tick);
  if (since <= 0.0) return s.micros;  // at the segment's own tick: before its stop
  return s.micros + s.stop_micros + since * s.micros_per_tick;
}

double TempoMap::TickAt(double micros) const {
  if (micros < 0.0) return micros / MicrosPerTick(start_bpm_);
  const Segment& s = SegmentAtMicros(micros);
  const double running = micros - s.micros - s.stop_micros;
  // During a stop the tick stands still: with a stop from 100m to 110m at tick 100, the moment
  // 105m gives -5m here and answers 100.
  if (running <= 0.0) return static_cast<double>(s.tick);
  double tick = static_cast<double>(s.tick) + running / s.micros_per_tick;
  // Never past the next segment's tick, whatever the rounding of the moments.
  const size_t index = static_cast<size_t>(&s - segments_.data());
  if (index + 1 < segments_.size()) tick = std::min(tick, static_cast<double>(segments_[index + 1].tick));
  return tick;
}

double TempoMap::BpmAt(double tick) const { return tick < 0.0 ? start_bpm_ : SegmentAtTick(tick).bpm; }

bool TempoMap::StoppedAt(double micros) const {
  if (micros < 0.0) return false;
  const Segment& s = SegmentAtMicros(micros);
  // The end of a stop is already running time: in that example 100m is stopped and 110m is not.
  return micros < s.micros + s.stop_micros;
}

}  // namespace tam
