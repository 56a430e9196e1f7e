#include "song/compile/song_level.h"

#include <algorithm>
#include <cmath>

namespace tam {
namespace {

// Tempo-mapped time of music ticks, asked in ascending order.
class TempoClock {
 public:
  explicit TempoClock(const MidiSequence& sequence) : events_(sequence.events) {}

  // Seconds from the start to `tick`; ticks must not go back between calls.
  double SecondsAt(uint32_t tick) {
    for (; next_ < events_.size() && events_[next_].tick <= tick; ++next_) {
      const MidiEvent& event = events_[next_];
      if (event.kind != MidiEventKind::kTempo) continue;
      seconds_ += (event.tick - tick_) * per_tick_;
      tick_ = event.tick;
      per_tick_ = event.micros_per_quarter / 1e6 / kTicksPerQuarter;
    }
    return seconds_ + (tick - tick_) * per_tick_;
  }
  // Beats per minute of the tempo in force at the last tick asked.
  double BeatsPerMinute() const { return 60.0 / (per_tick_ * kTicksPerQuarter); }

 private:
  const std::vector<MidiEvent>& events_;
  size_t next_ = 0;
  uint32_t tick_ = 0;
  double seconds_ = 0;  // at tick_
  double per_tick_ = kDefaultMicrosPerQuarter / 1e6 / kTicksPerQuarter;
};

}  // namespace

PartPace MeasurePartPace(std::span<const SongEvent> events, const MidiSequence& sequence) {
  PartPace pace;
  if (events.empty()) return pace;
  TempoClock clock(sequence);
  const uint32_t first_tick = events.front().start;
  const uint32_t last_tick = events.back().start;
  const double first = clock.SecondsAt(first_tick);
  const double first_tempo = clock.BeatsPerMinute();
  const double last = clock.SecondsAt(last_tick);
  const double span = last - first;
  pace.notes_per_second = static_cast<double>(events.size()) / std::max(span, kShortestPartSeconds);
  pace.beats_per_minute =
      span > 0 ? (last_tick - first_tick) / static_cast<double>(kTicksPerQuarter) / (span / 60.0) : first_tempo;
  return pace;
}

int16_t LevelFromPace(const PartPace& pace) {
  const double level = std::round(0.65 * pace.notes_per_second + pace.beats_per_minute / 10.0 - 10.0);
  return static_cast<int16_t>(std::clamp<double>(level, kLowestComputedLevel, kHighestComputedLevel));
}

}  // namespace tam
