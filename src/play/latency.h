#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace tam {

// The latency setting: the milliseconds that the player's system adds to what the sound device
// reports, by which judgement and drawing run behind the music engine. Values outside this
// range are refused when read.
inline constexpr int kMinLatencyMs = -500;
inline constexpr int kMaxLatencyMs = 500;

// `micros` of real time as song-clock ticks at `bpm` beats per minute (768 ticks a quarter
// note), rounded to the nearest tick; 0 for a tempo of 0 or less.
int32_t LatencyTicks(int64_t micros, int bpm);

// A calibration tap against its clicks (at `first_click` + k x `click_every` ticks, k >= 0, at
// `bpm`): the click nearest to it and the tap's offset from that click in milliseconds
// (negative: early).
struct TapOffset {
  int click;
  double ms;
};
TapOffset NearestClickOffset(double tap_tick, double first_click, double click_every, double bpm);

// The result of a calibration: each tap's offset from the click nearest to it (clicks at
// `first_click` + k x `click_every` ticks, k >= 0, at `bpm`), in milliseconds, and the median of
// those offsets rounded to a whole millisecond (the mean of the middle two for an even count).
// None without taps.
std::optional<int> MedianTapOffsetMs(const std::vector<double>& tap_ticks, double first_click, double click_every,
                                     double bpm);

}  // namespace tam
