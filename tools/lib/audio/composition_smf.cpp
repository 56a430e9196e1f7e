/*
 * Writes a composition as a multi-track MIDI file, with texts, metre and tempos in the first track
 * and one further track per composition track. Notes come from ExpandComposition with overlaps
 * already settled and go to the track each event names, while set-up is taken from TrackSetup
 * track by track. Note and tempo times pass through file_tick, which builds the swing into the
 * positions, and each track is sorted before it is encoded.
 */
#include "audio/composition_smf.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "audio/composition_events.h"
#include "audio/smf_writer.h"

namespace tam::tools {
namespace {

constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kControl = 0xB0;
// The middle value, which MIDI uses where no release speed is known.
constexpr uint8_t kReleaseVelocity = 64;

// The order of events that share a tick within one track.
int Rank(const SmfEvent& e) {
  // Reads the first byte, so a message must not be empty. Bank select and program change share
  // rank 1 on purpose: the stable sort then keeps TrackSetup's order, and a bank takes effect with
  // the program change after it.
  const uint8_t status = e.message[0];
  if (status == 0xFF) return 0;
  if ((status & 0xF0) == kNoteOff) return 2;
  if ((status & 0xF0) == kNoteOn) return 3;
  return 1;  // program and controllers
}

}  // namespace

Result<std::vector<uint8_t>> CompositionToSmf(const Composition& song, const SmfSongTexts& texts) {
  using R = Result<std::vector<uint8_t>>;
  auto list = ExpandComposition(song);
  if (!list) return R::Fail(list.Error());
  auto file_tick = [&](int64_t tick) {
    // Position 2.5 quarters becomes file tick 1920.
    return static_cast<uint32_t>(std::llround(SwungQuarters(song, tick) * kSmfTicksPerQuarter));
  };
  const uint32_t end = file_tick(list->length);

  // The extra track is the conductor, so composition track t is file track t + 1. The vector is
  // not resized later, which keeps the reference below valid.
  std::vector<SmfTrack> tracks(song.tracks.size() + 1);
  SmfTrack& conductor = tracks[0];
  if (!texts.title.empty()) conductor.events.push_back(SmfTrackName(0, texts.title));
  if (!texts.copyright.empty()) {
    conductor.events.push_back(SmfMeta(0, 0x02, std::vector<uint8_t>(texts.copyright.begin(), texts.copyright.end())));
  }
  conductor.events.push_back(SmfTimeSignature(0, song.beats_per_bar, song.beat_unit));
  // 120 bpm gives 500000 microseconds per quarter.
  auto micros = [](double bpm) { return static_cast<uint32_t>(std::lround(60'000'000.0 / bpm)); };
  // This must stay the last event pushed before the loop, which overwrites the back of the list
  // for a change at tick 0.
  conductor.events.push_back(SmfTempo(0, micros(song.tempo)));
  for (const auto& change : song.tempo_changes) {
    const uint32_t at = file_tick(change.tick);
    if (at >= end) break;
    // A change at the very start replaces the heading tempo.
    if (at == 0) conductor.events.back() = SmfTempo(0, micros(change.bpm));
    else conductor.events.push_back(SmfTempo(at, micros(change.bpm)));
  }

  for (size_t t = 0; t < song.tracks.size(); ++t) {
    const CompositionTrack& track = song.tracks[t];
    auto& events = tracks[t + 1].events;
    events.push_back(SmfTrackName(0, track.name));
    for (const auto& setup : TrackSetup(track, static_cast<int>(t))) {
      const auto channel = static_cast<uint8_t>(setup.channel);
      if (setup.kind == MidiEventKind::kProgram) {
        events.push_back(SmfProgramChange(0, channel, static_cast<uint8_t>(setup.data1)));
      } else {
        events.push_back(SmfChannelMessage(0, kControl | channel, static_cast<uint8_t>(setup.data1),
                                           static_cast<uint8_t>(setup.data2)));
      }
    }
  }

  std::map<std::pair<int, int>, uint32_t> started;  // (channel, key) -> file tick of its note-on
  for (const auto& e : list->events) {
    // The list holds set-up for only the first track on a channel; each track has already written
    // its own above.
    if (e.kind != MidiEventKind::kNoteOn && e.kind != MidiEventKind::kNoteOff) continue;
    const auto channel = static_cast<uint8_t>(e.channel);
    uint32_t at = file_tick(e.tick);
    auto& events = tracks[static_cast<size_t>(e.track) + 1].events;
    if (e.kind == MidiEventKind::kNoteOn) {
      // One entry per key is enough, because the list releases a key before starting it again.
      started[{e.channel, e.data1}] = at;
      events.push_back(SmfChannelMessage(at, kNoteOn | channel, static_cast<uint8_t>(e.data1),
                                         static_cast<uint8_t>(e.data2)));
    } else {
      // Swing can squeeze a very short note to nothing; it keeps one tick, so that its
      // release still follows its start.
      at = std::max(at, started[{e.channel, e.data1}] + 1);
      events.push_back(SmfChannelMessage(at, kNoteOff | channel, static_cast<uint8_t>(e.data1), kReleaseVelocity));
    }
  }
  for (auto& track : tracks) {
    // A release moved one tick later above may now belong after events that were added behind it.
    std::stable_sort(track.events.begin(), track.events.end(), [](const SmfEvent& a, const SmfEvent& b) {
      if (a.tick != b.tick) return a.tick < b.tick;
      return Rank(a) < Rank(b);
    });
    // A release later than this is still written, and its track then ends there.
    track.end_tick = end;
  }
  return R::Ok(EncodeStandardMidiFile(kSmfTicksPerQuarter, tracks));
}

}  // namespace tam::tools
