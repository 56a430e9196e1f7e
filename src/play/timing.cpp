/*
 * Turns a distance in ticks into a tempo-scaled error and then into points.
 */
#include "play/timing.h"

namespace tam {

std::optional<int64_t> TimingError(int64_t reference, int32_t song_clock, int tempo) {
  if (tempo <= 0) return std::nullopt;
  const int64_t off = reference - song_clock;
  // At tempo 120, 30 ticks early or late give 480 / 120 = 4, worth 14 points.
  return ((off < 0 ? -off : off) * kErrorScale) / tempo;
}

std::optional<int> TimingPoints(int64_t reference, int32_t song_clock, int tempo) {
  const std::optional<int64_t> error = TimingError(reference, song_clock, tempo);
  if (!error || *error > kErrorWindow) return std::nullopt;
  return static_cast<int>((kErrorWindow - *error) / kPointsStep);
}

}  // namespace tam
