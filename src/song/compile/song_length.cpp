#include "song/compile/song_length.h"

#include <algorithm>
#include <limits>

namespace tam {

uint32_t SongLengthMs(const MidiSequence& sequence) {
  // Sum ticks x microseconds per quarter exactly and divide once, so no rounding piles up.
  // Ticks stay below 2^32 and a tempo below 2^24, so the sum stays below 2^56.
  uint64_t total = 0;
  uint32_t tick = 0;
  uint64_t micros_per_quarter = kDefaultMicrosPerQuarter;
  for (const MidiEvent& event : sequence.events) {
    if (event.kind != MidiEventKind::kTempo) continue;
    if (event.tick >= sequence.end_tick) break;
    total += uint64_t{event.tick - tick} * micros_per_quarter;
    tick = event.tick;
    micros_per_quarter = event.micros_per_quarter;
  }
  if (sequence.end_tick > tick) total += uint64_t{sequence.end_tick - tick} * micros_per_quarter;
  constexpr uint64_t kUnitsPerMs = uint64_t{kTicksPerQuarter} * 1000;
  const uint64_t ms = (total + kUnitsPerMs / 2) / kUnitsPerMs;
  return static_cast<uint32_t>(std::min<uint64_t>(ms, std::numeric_limits<uint32_t>::max()));
}

}  // namespace tam
