#include "song/compile/midi_parts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>

namespace tam {
namespace {

constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kProgramChange = 0xC0;

struct ProgramChange {
  uint32_t tick = 0;
  uint8_t program = 0;
};

// The program in force on a channel at `tick`: the last change at or before it.
uint8_t ProgramAt(const std::vector<ProgramChange>& changes, uint32_t tick) {
  uint8_t program = 0;
  for (const ProgramChange& change : changes) {
    if (change.tick > tick) break;
    program = change.program;
  }
  return program;
}

}  // namespace

std::vector<MidiPart> CollectParts(const MidiSequence& sequence, DroppedParts* dropped) {
  std::vector<MidiPart> parts;
  // Open notes per part and key, oldest first: the queue pairs overlapping notes in order.
  std::vector<std::array<std::deque<size_t>, 128>> open;
  std::map<std::pair<uint16_t, uint8_t>, size_t> part_of;  // (track, channel) -> part index
  std::array<std::vector<ProgramChange>, 16> programs;

  for (const MidiEvent& event : sequence.events) {
    if (event.kind != MidiEventKind::kChannel) continue;
    const uint8_t type = event.status & 0xF0;
    const uint8_t channel = event.status & 0x0F;
    if (type == kProgramChange) {
      programs[channel].push_back({event.tick, static_cast<uint8_t>(event.data1 & 0x7F)});
      continue;
    }
    if (type != kNoteOn && type != kNoteOff) continue;
    const uint8_t key = event.data1 & 0x7F;
    const bool starts = type == kNoteOn && event.data2 != 0;
    const auto id = std::make_pair(event.track, channel);
    auto found = part_of.find(id);
    if (found == part_of.end()) {
      if (!starts) continue;  // an off before any note of its part
      found = part_of.emplace(id, parts.size()).first;
      MidiPart part;
      part.track = event.track;
      part.channel = channel;
      parts.push_back(std::move(part));
      open.emplace_back();
    }
    MidiPart& part = parts[found->second];
    std::deque<size_t>& waiting = open[found->second][key];
    if (starts) {
      waiting.push_back(part.notes.size());
      part.notes.push_back({event.tick, 0, key, static_cast<uint8_t>(event.data2 & 0x7F)});
    } else if (!waiting.empty()) {
      PartNote& note = part.notes[waiting.front()];
      note.length = event.tick - note.start;
      waiting.pop_front();
    }
  }

  for (size_t p = 0; p < parts.size(); ++p) {
    MidiPart& part = parts[p];
    for (auto& waiting : open[p]) {
      for (size_t index : waiting) {
        PartNote& note = part.notes[index];
        note.length = sequence.end_tick > note.start ? sequence.end_tick - note.start : 0;
      }
    }
    part.program_code = ProgramAt(programs[part.channel], part.notes.front().start);
    if (part.IsDrums()) part.program_code |= kDrumProgramBit;
  }
  if (dropped) *dropped = {};
  if (parts.size() > kMaxSongParts) {
    // Keep the parts with the most notes; among equals the one that began first.
    std::stable_sort(parts.begin(), parts.end(),
                     [](const MidiPart& a, const MidiPart& b) { return a.notes.size() > b.notes.size(); });
    if (dropped) {
      dropped->parts = parts.size() - kMaxSongParts;
      for (size_t p = kMaxSongParts; p < parts.size(); ++p) dropped->notes += parts[p].notes.size();
    }
    parts.resize(kMaxSongParts);
  }
  for (const MidiTrackName& name : sequence.names) {
    const bool titles_the_song = name.track == 0 && name.kind == MidiNameKind::kTrack && name.channel < 0;
    if (titles_the_song) continue;
    for (MidiPart& part : parts) {
      if (part.track == name.track && (name.channel < 0 || name.channel == part.channel)) part.names.push_back(name.text);
    }
  }
  // Parts follow the file's track order (the melody track usually comes first), then channels.
  std::stable_sort(parts.begin(), parts.end(), [](const MidiPart& a, const MidiPart& b) {
    return a.track != b.track ? a.track < b.track : a.channel < b.channel;
  });
  return parts;
}

}  // namespace tam
