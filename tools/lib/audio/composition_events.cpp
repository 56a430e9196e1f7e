/*
 * Turns a composition into one time-ordered list of channel events and converts its ticks to
 * played time. ExpandComposition takes channel set-up from TrackSetup, gathers the notes of the
 * played sections by channel and key, settles overlaps within each key, then sorts everything.
 * Event ticks are left without swing; SwungQuarters and TickToSeconds give the time at which a
 * tick sounds.
 */
#include "audio/composition_events.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace tam::tools {

std::vector<MidiEvent> TrackSetup(const CompositionTrack& track, int track_index) {
  std::vector<MidiEvent> events;
  auto control = [&](int controller, int value) {
    events.push_back({0, MidiEventKind::kControl, track.channel, controller, value, track_index});
  };
  if (track.channel != 9) {
    // A bank number is sent as two 7-bit halves: bank 300 gives 2 here and 44 below.
    control(0, track.bank >> 7);     // bank select, coarse
    control(32, track.bank & 127);   // bank select, fine
    events.push_back({0, MidiEventKind::kProgram, track.channel, track.program, 0, track_index});
  }
  control(7, track.volume);
  // Pan -1 gives 1, 0 gives 64 (the centre) and 1 gives 127; the clamp catches values beyond that
  // range.
  control(10, std::clamp(static_cast<int>(std::lround(64 + track.pan * 63)), 0, 127));
  control(91, track.reverb);
  control(93, track.chorus);
  return events;
}

Result<EventList> ExpandComposition(const Composition& song) {
  using R = Result<EventList>;
  EventList list;
  std::set<int> channels_done;
  for (size_t t = 0; t < song.tracks.size(); ++t) {
    // Tracks may share a channel; the first one listed supplies its set-up.
    if (!channels_done.insert(song.tracks[t].channel).second) continue;
    const auto setup = TrackSetup(song.tracks[t], static_cast<int>(t));
    list.events.insert(list.events.end(), setup.begin(), setup.end());
  }

  struct Sounding {
    int64_t start;
    int64_t end;
    int velocity;
    int track;
  };
  // Grouped by channel and key, not by track, because a MIDI release names only those two: notes
  // of two tracks on one channel can cut each other.
  std::map<std::pair<int, int>, std::vector<Sounding>> notes;  // (channel, key) -> notes
  int64_t section_start = 0;
  for (int section_index : song.play) {
    const Section& section = song.sections[section_index];
    for (const auto& part : section.parts) {
      const CompositionTrack& track = song.tracks[part.track];
      int64_t item_start = section_start;
      // Parts shorter than the section repeat until it ends.
      while (item_start < section_start + section.length) {
        for (const auto& item : part.items) {
          const Pattern& pattern = song.patterns[item.pattern];
          for (const auto& note : pattern.notes) {
            const int key = note.key + item.transpose + track.transpose;
            if (key < 0 || key > 127) {
              return R::Fail("section " + section.name + ", track " + track.name + ", pattern " +
                             pattern.name + ": a note moves to key " + std::to_string(key) +
                             ", outside 0..127");
            }
            const int64_t start = item_start + note.tick;
            // A gate of 0.5 turns 240 ticks into 120. The minimum of 1 matters because a release
            // at its own note's tick would be sorted before the note-on and leave the note
            // sounding.
            const int64_t length = std::max<int64_t>(1, std::llround(note.length * track.gate));
            notes[{track.channel, key}].push_back({start, start + length, note.velocity, part.track});
          }
          // Items play back to back. Only this step moves the loop towards the section's end, so a
          // part's patterns need a positive total length.
          item_start += pattern.length;
        }
      }
    }
    section_start += section.length;
  }
  // The sum of the section lengths; a note that rings past the last section does not extend it.
  list.length = section_start;

  for (auto& [channel_key, sounding] : notes) {
    std::stable_sort(sounding.begin(), sounding.end(),
                     [](const Sounding& a, const Sounding& b) { return a.start < b.start; });
    for (size_t i = 0; i < sounding.size(); ++i) {
      // Two notes of one key at one time: the louder one is kept.
      if (i + 1 < sounding.size() && sounding[i + 1].start == sounding[i].start) {
        // The merged values move on to the next entry, so a longer run of equal starts folds into
        // its last note, whose track is kept. Velocities 80 and 100 with ends 240 and 120 become
        // one note of velocity 100 ending at 240.
        sounding[i + 1].velocity = std::max(sounding[i + 1].velocity, sounding[i].velocity);
        sounding[i + 1].end = std::max(sounding[i + 1].end, sounding[i].end);
        continue;
      }
      int64_t end = sounding[i].end;
      // Equal starts were merged above, so the next start is strictly later and the cut note still
      // lasts at least one tick: 0..480 followed by a start at 240 ends at 240.
      if (i + 1 < sounding.size()) end = std::min(end, sounding[i + 1].start);
      const auto [channel, key] = channel_key;
      list.events.push_back(
          {sounding[i].start, MidiEventKind::kNoteOn, channel, key, sounding[i].velocity, sounding[i].track});
      list.events.push_back({end, MidiEventKind::kNoteOff, channel, key, 0, sounding[i].track});
    }
  }
  // Notes were added key by key, so the list is in time order only after this sort.
  std::stable_sort(list.events.begin(), list.events.end(), [](const MidiEvent& a, const MidiEvent& b) {
    if (a.tick != b.tick) return a.tick < b.tick;
    return a.kind < b.kind;
  });
  return R::Ok(std::move(list));
}

double SwungQuarters(const Composition& song, int64_t tick) {
  // Swing stretches the first note of each pair and shortens the second, keeping pairs whole.
  const int64_t pair = 2 * (kTicksPerQuarter * 4 / song.swing_unit);
  const int64_t whole_pairs = tick / pair;
  const double within = static_cast<double>(tick % pair) / static_cast<double>(pair);
  // Swing is the first note's share of the pair, and 0.5 is straight. At 0.6, positions 0.25, 0.5
  // and 0.75 of a pair move to 0.3, 0.6 and 0.8.
  const double swung = within < 0.5 ? within * 2.0 * song.swing
                                    : song.swing + (within - 0.5) * 2.0 * (1.0 - song.swing);
  return (static_cast<double>(whole_pairs) + swung) * static_cast<double>(pair) / kTicksPerQuarter;
}

double TickToSeconds(const Composition& song, int64_t tick) {
  const double quarters = SwungQuarters(song, tick);
  double seconds = 0.0;
  double from = 0.0;  // quarters at the last tempo change passed
  double bpm = song.tempo;
  // Adds up the stretches between tempo changes, which must be in ascending tick order because the
  // loop stops at the first one not before the tick. At 120 bpm with a change to 60 at quarter 4,
  // quarter 6 falls at 2 + 2 = 4 seconds.
  for (const auto& change : song.tempo_changes) {
    if (change.tick >= tick) break;
    // Changes are swung like notes, so one written at a note's tick stays together with that note.
    const double at = SwungQuarters(song, change.tick);
    seconds += (at - from) * 60.0 / bpm;
    from = at;
    bpm = change.bpm;
  }
  return seconds + (quarters - from) * 60.0 / bpm;
}

}  // namespace tam::tools
