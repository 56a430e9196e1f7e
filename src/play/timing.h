#pragma once
#include <cstdint>
#include <optional>

namespace tam {

// The timing window: an error above it is not judged at all.
inline constexpr int64_t kErrorWindow = 75;
// Error units per point.
inline constexpr int64_t kPointsStep = 5;
// The error is |ticks off| x 16 / tempo: about 0.2048 x the milliseconds off, at any tempo.
inline constexpr int64_t kErrorScale = 16;

// The timing error of an action at `song_clock` against `reference` (both in ticks) at `tempo`
// beats per minute; nullopt for a tempo of 0 or below, where no error is defined.
std::optional<int64_t> TimingError(int64_t reference, int32_t song_clock, int tempo);
// The points 0..15 of such an action; nullopt when it is not judged (error above 75 or no tempo).
std::optional<int> TimingPoints(int64_t reference, int32_t song_clock, int tempo);
// The points of an action `off_micros` before or after its reference, at `bpm` beats per minute
// (exact): the time off as ticks at that tempo, then the error and points as above. Since the
// error is divided by the same tempo, it is about 0.2048 x the milliseconds off at any tempo.
std::optional<int> TimingPointsOfMicros(double off_micros, double bpm);

}  // namespace tam
