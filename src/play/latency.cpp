/*
 * Converts between real time and song ticks through the tempo: a latency goes from microseconds to
 * ticks, calibration taps go from ticks back to milliseconds, each measured from its own click
 * before the median is taken.
 */
#include "play/latency.h"

#include <algorithm>
#include <cmath>

#include "sound/midi_sequence.h"

namespace tam {

int32_t LatencyTicks(int64_t micros, int bpm) {
  if (bpm <= 0) return 0;
  // 100000 microseconds at 120 bpm come to 153.6 ticks, so 154.
  const double ticks = static_cast<double>(micros) * bpm * kTicksPerQuarter / 60'000'000.0;
  return static_cast<int32_t>(std::lround(ticks));
}

TapOffset NearestClickOffset(double tap_tick, double first_click, double click_every, double bpm) {
  const double ms_per_tick = 60'000.0 / (bpm * kTicksPerQuarter);
  // A tap before the first click is measured from click 0, never from a negative one.
  const double k = std::max(0.0, std::round((tap_tick - first_click) / click_every));
  return {static_cast<int>(k), (tap_tick - (first_click + k * click_every)) * ms_per_tick};
}

std::optional<int> MedianTapOffsetMs(const std::vector<double>& tap_ticks, double first_click, double click_every,
                                     double bpm) {
  // The negated comparisons refuse NaN as well as zero and negative values.
  if (tap_ticks.empty() || !(click_every > 0.0) || !(bpm > 0.0)) return std::nullopt;
  std::vector<double> offsets;
  offsets.reserve(tap_ticks.size());
  for (double tap : tap_ticks) offsets.push_back(NearestClickOffset(tap, first_click, click_every, bpm).ms);
  std::sort(offsets.begin(), offsets.end());
  const size_t n = offsets.size();
  const double median = n % 2 ? offsets[n / 2] : (offsets[n / 2 - 1] + offsets[n / 2]) / 2.0;
  return static_cast<int>(std::lround(median));
}

}  // namespace tam
