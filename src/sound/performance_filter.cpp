/*
 * Sorts each segment event into consumed, passed, or passed and reported, with the song tempo as
 * the only state kept between events.
 */
#include "sound/performance_filter.h"

#include <cmath>

namespace tam {

FilterDecision MusicFilter::Process(const MidiEvent& event, int32_t song_clock) {
  FilterDecision decision;
  switch (event.kind) {
    case MidiEventKind::kTempo: {
      // Whole beats per minute, truncated (120.7 is 120).
      const double bpm = event.micros_per_quarter > 0 ? 60'000'000.0 / event.micros_per_quarter : 0.0;
      const int whole = static_cast<int>(std::trunc(bpm));
      // With the song at 120, a tempo of 500,000 micros is consumed; 400,000 gives 150, which is
      // stored and passed. A missing or negative tempo ends here as 0.
      if (whole == 0 || whole == song_tempo_) return decision;
      song_tempo_ = whole;
      decision.pass = true;
      decision.report = true;
      decision.message.kind = MusicReport::Kind::kTempo;
      decision.message.tempo = whole;
      decision.message.song_clock = song_clock;
      return decision;
    }
    case MidiEventKind::kChannel: {
      const uint8_t type = event.status & 0xF0;
      if (type == 0x80 || type == 0x90) return decision;  // the segment's own notes: never heard
      // All other channel messages pass, but only program changes are reported too.
      decision.pass = true;
      if (type == 0xC0) {
        decision.report = true;
        decision.message.kind = MusicReport::Kind::kProgram;
        decision.message.channel = event.status & 0x0F;
        decision.message.program = event.data1;
      }
      return decision;
    }
    case MidiEventKind::kSysEx:
      decision.pass = true;
      return decision;
  }
  return decision;
}

}  // namespace tam
