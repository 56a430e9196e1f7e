#include "play/lead_in.h"

#include <algorithm>
#include <cmath>

#include "play/bmx_play.h"
#include "song/bms/bms_channels.h"
#include "song/bms/key_sound_library.h"
#include "song/song_track.h"
#include "sound/midi_sequence.h"

namespace tam {
namespace {

constexpr double kMicrosPerMinute = 60'000'000.0;
constexpr double kOnTimeMicros = 0.001;

}  // namespace

LeadIn ComputeLeadIn(const SongOpening& opening, int64_t field_ticks) {
  LeadIn lead_in;
  lead_in.start_bpm = opening.tempo.StartBpm();
  if (!opening.first_note) return lead_in;
  const int64_t first = *opening.first_note;
  const double per_tick = MicrosPerTick(lead_in.start_bpm);
  const double wanted = std::max(static_cast<double>(kLeadInMicros), kLeadInBeats * kTicksPerQuarter * per_tick);
  // A note due exactly on time is late enough: the tolerance keeps rounding from adding a tick.
  const double short_by = wanted - opening.tempo.MicrosAt(static_cast<double>(first)) - kOnTimeMicros;
  if (short_by <= 0.0) return lead_in;
  const auto by_time = static_cast<int64_t>(std::ceil(short_by / per_tick));
  // Once it waits, it waits long enough for the note to fall from the top like every other.
  const int64_t by_fall = field_ticks - first;
  const int64_t ticks = std::max<int64_t>({0, by_time, by_fall});
  lead_in.ticks = static_cast<int32_t>(std::min<int64_t>(ticks, kLongestLeadIn));
  lead_in.micros = std::llround(lead_in.ticks * per_tick);
  return lead_in;
}

TempoMap SequenceTempoMap(const MidiSequence* segment, int64_t before) {
  double start_bpm = kMicrosPerMinute / kDefaultMicrosPerQuarter;
  if (!segment) return TempoMap(start_bpm);
  std::vector<TempoChange> changes;
  for (const MidiEvent& event : segment->events) {
    if (event.tick > 0 && event.tick >= before) break;
    if (event.kind != MidiEventKind::kTempo || event.micros_per_quarter == 0) continue;
    const double bpm = kMicrosPerMinute / event.micros_per_quarter;
    if (event.tick == 0) start_bpm = bpm;
    else changes.push_back({event.tick, bpm});
  }
  return TempoMap(start_bpm, std::move(changes), {});
}

SongOpening TamSongOpening(const SongTrack& human, bool mix_mode, const MidiSequence* segment) {
  SongOpening opening;
  for (const SongEvent& event : human.events) {
    if (mix_mode && !event.player_note) continue;
    opening.first_note = event.start;
    break;
  }
  // The segment's tempo at its zero is the song's starting tempo (the lead-in's too), also when
  // the first note is due at once; later ones matter up to the first note.
  opening.tempo = opening.first_note ? SequenceTempoMap(segment, *opening.first_note)
                                     : TempoMap(kMicrosPerMinute / kDefaultMicrosPerQuarter);
  return opening;
}

SongOpening ChartOpening(const KeySoundLibrary& library) {
  SongOpening opening;
  opening.tempo = library.Tempos();
  for (int i = 0; i < library.EventCount(); ++i) {
    if (BmxEventLane(library, i) >= 0) {
      opening.first_note = library.EventTime(i);
      break;
    }
  }
  return opening;
}

}  // namespace tam
