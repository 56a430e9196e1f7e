/*
 * Reads the notes of a MIDI file into a list sorted by start tick and feeds them to the sound
 * engine as the song clock advances. ReadNotes must succeed before Feed has notes to send; Rewind
 * puts the position, next_ and pass_, back to the beginning.
 */
#include "stages/tutorial_tune.h"

#include <algorithm>
#include <array>

#include "sound/ear_ds.h"
#include "sound/smf_reader.h"

namespace tam {

// The old notes go first, so a file that cannot be read leaves the list empty. A readable file
// without notes also answers false.
bool TutorialTune::ReadNotes(const std::string& path) {
  notes_.clear();
  length_ = 0;
  std::string error;
  const auto sequence = LoadStandardMidiFile(path, &error);
  if (!sequence) return false;
  // The start tick and velocity of each sounding key, per channel; -1 when silent.
  std::array<std::array<int64_t, 128>, 16> open;
  std::array<std::array<uint8_t, 128>, 16> velocity{};
  for (auto& channel : open) channel.fill(-1);
  auto close = [&](int channel, int key, uint32_t tick) {
    // Ignores an end for a key that is not sounding.
    if (open[channel][key] < 0) return;
    MusicNote note;
    note.status = static_cast<uint8_t>(0x90 | channel);
    note.note = static_cast<uint8_t>(key);
    note.velocity = velocity[channel][key];
    note.start = static_cast<int32_t>(open[channel][key]);
    // A note ending on its own start tick still gets length 1.
    note.length = std::max<int32_t>(1, static_cast<int32_t>(tick - open[channel][key]));
    notes_.push_back(note);
    open[channel][key] = -1;
  };
  for (const MidiEvent& e : sequence->events) {
    if (e.kind != MidiEventKind::kChannel || e.tick > 0x7fffffffu) continue;
    const int type = e.status & 0xF0, channel = e.status & 0x0F, key = e.data1 & 0x7F;
    if (type == 0x90 && e.data2 > 0) {
      // A key struck again while sounding ends its earlier note here.
      close(channel, key, e.tick);
      open[channel][key] = e.tick;
      velocity[channel][key] = e.data2;
    } else if (type == 0x80 || type == 0x90) {
      // A note-on with velocity 0 counts as a note-off.
      close(channel, key, e.tick);
    }
  }
  const uint32_t end = std::min<uint32_t>(sequence->end_tick, 0x7fffffff);
  for (int channel = 0; channel < 16; ++channel)
    for (int key = 0; key < 128; ++key) close(channel, key, end);
  // Notes were added in the order they ended, so a long one may stand behind later, shorter ones.
  std::stable_sort(notes_.begin(), notes_.end(),
                   [](const MusicNote& a, const MusicNote& b) { return a.start < b.start; });
  int32_t last = 0;
  // Keeps every note's start below length_, even when the end tick comes earlier.
  for (const MusicNote& n : notes_) last = std::max(last, n.start + 1);
  length_ = std::max<int32_t>({static_cast<int32_t>(end), last, 4 * 768});
  Rewind();
  return !notes_.empty();
}

void TutorialTune::Rewind() {
  next_ = 0;
  pass_ = 0;
}

void TutorialTune::Feed(CEarDS& engine, int32_t song_clock) {
  FeedTo([&](const MusicNote& note) { engine.SendNote(note, NoteTiming::kAtStartTime); }, song_clock);
}

}  // namespace tam
