/*
 * Reduces a chart to wrapping 16-bit sums. A hold note on lane 6 with start 100 and length 50 adds
 * 1 to s[6], 100 to s[1] and 50 to s[0].
 */
#include "results/chart_sums.h"

namespace tam {

std::array<uint16_t, 7> ChartSums(const SongTrack& track) {
  std::array<uint16_t, 7> s{};
  for (const SongEvent& e : track.events) {
    if (e.lane < 0 || e.lane > 6) continue;
    const size_t k = static_cast<size_t>(e.lane);
    s[k] = static_cast<uint16_t>(s[k] + 1);
    s[(k + 2) % 7] = static_cast<uint16_t>(s[(k + 2) % 7] + (e.start & 0xFFFF));
    if (e.hold) s[(k + 1) % 7] = static_cast<uint16_t>(s[(k + 1) % 7] + (e.length & 0xFFFF));
  }
  return s;
}

// Adding as unsigned makes the wrap well defined before the cut to 16 bits.
uint16_t SongSize(int total_note_count, int32_t length_seconds) {
  return static_cast<uint16_t>(static_cast<uint32_t>(total_note_count) + static_cast<uint32_t>(length_seconds));
}

}  // namespace tam
