/*
 * Turns the distance between an action and its reference into an error, and the error into points,
 * from ticks or from microseconds. Both ways yield nullopt without a positive tempo or beyond the
 * window.
 */
#include "play/timing.h"

#include <cmath>

#include "song/tempo_map.h"

namespace tam {

std::optional<int64_t> TimingError(int64_t reference, int32_t song_clock, int tempo) {
  if (tempo <= 0) return std::nullopt;
  const int64_t off = reference - song_clock;
  return ((off < 0 ? -off : off) * kErrorScale) / tempo;
}

std::optional<int> TimingPoints(int64_t reference, int32_t song_clock, int tempo) {
  const std::optional<int64_t> error = TimingError(reference, song_clock, tempo);
  if (!error || *error > kErrorWindow) return std::nullopt;
  // 100 ticks off at 120 is error 1600 / 120 = 13, and (75 - 13) / 5 gives 12 points.
  return static_cast<int>((kErrorWindow - *error) / kPointsStep);
}

std::optional<int> TimingPointsOfMicros(double off_micros, double bpm) {
  // Written as a negation so that a NaN tempo is refused too.
  if (!(bpm > 0.0) || !std::isfinite(off_micros)) return std::nullopt;
  const double ticks_off = std::abs(off_micros) / MicrosPerTick(bpm);
  // A whole error stays whole however the microseconds round (100 ticks at 120 is 13, not 12.99...).
  const double error = std::floor(ticks_off * kErrorScale / bpm + 1e-9);
  if (error > static_cast<double>(kErrorWindow)) return std::nullopt;
  return static_cast<int>((kErrorWindow - static_cast<int64_t>(error)) / kPointsStep);
}

}  // namespace tam
