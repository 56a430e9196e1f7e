// The default part of a MIDI file's song, the tune: arrangements made here, each compiled
// without a choice of channels, and the words of the names that say a part is the tune.
#include "song/compile/tune_part.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "song/compile/song_compiler.h"
#include "sound/smf_builder.h"
#include "sound/smf_reader.h"

namespace tam {
namespace {

using test::Bytes;

// Builds small songs from planned notes, writes each as the bytes of a standard MIDI file, reads
// and compiles it with default options, and finds the slot whose events carry player notes. Each
// planned song goes through Arrangement and then MixSlot, and the slot found is compared with the
// one its Case expects. The expected slots count only parts with notes, from 0 in track order, so
// a title track takes none. A second test puts single names straight to NameSaysTune.
constexpr uint32_t kQuarter = 768;
constexpr uint32_t kSpan = 4 * kQuarter;  // one four-beat span
constexpr uint32_t kSongSpans = 16;

struct Note {
  uint32_t start = 0;
  uint32_t length = 0;
  int key = 60;
};

// A line of single notes `step` apart from `from` up to (not including) `to`, circling five
// keys upward from `key`.
std::vector<Note> Line(int key, uint32_t step, uint32_t from = 0, uint32_t to = kSongSpans * kSpan) {
  std::vector<Note> notes;
  // Each note sounds for half its step, so no two notes of a line overlap. Line(72, kQuarter)
  // gives 64 notes of 384 ticks on keys 72 to 76, over and over.
  for (uint32_t tick = from, i = 0; tick < to; tick += step, ++i) notes.push_back({tick, step / 2, key + static_cast<int>(i % 5)});
  return notes;
}
// Triads on `key` (key, a third and a fifth above), one every `step`.
std::vector<Note> Chords(int key, uint32_t step) {
  std::vector<Note> notes;
  for (uint32_t tick = 0; tick < kSongSpans * kSpan; tick += step) {
    // A chord lasts its whole step, so its releases fall on the very tick where the next chord
    // strikes the same keys. Arrangement has to keep those releases first.
    for (int above : {0, 4, 7}) notes.push_back({tick, step, key + above});
  }
  return notes;
}

// One track of the arrangement: its names, then its parts' notes (a channel each).
struct PlannedTrack {
  std::optional<std::string> name;                 // meta 0x03
  std::vector<std::pair<int, std::string>> instruments;  // meta 0x04 under a channel prefix (-1: none)
  std::vector<std::pair<int, std::vector<Note>>> parts;  // channel (0-based) and notes
};

Bytes Text(uint8_t type, const std::string& text) {
  // The length is written as a single byte, which a MIDI file takes as a complete length only up
  // to 127, so names must stay below 128 bytes.
  return test::Cat({{0xFF, type, static_cast<uint8_t>(text.size())}, Bytes(text.begin(), text.end())});
}

// A format-1 file at 768 ticks a quarter note, or format 0 when it has a single track.
Bytes Arrangement(const std::vector<PlannedTrack>& tracks) {
  test::SmfBuilder builder;
  builder.Header(tracks.size() == 1 ? 0 : 1, static_cast<uint16_t>(tracks.size()), kQuarter);
  for (const PlannedTrack& track : tracks) {
    Bytes body;
    if (track.name) body = test::Cat({body, test::Event(0, Text(0x03, *track.name))});
    for (const auto& [channel, text] : track.instruments) {
      // A prefix stays in force for the texts after it, so an entry with -1 belongs before any
      // prefixed one, or it would fall under that channel.
      if (channel >= 0) body = test::Cat({body, test::Event(0, {0xFF, 0x20, 0x01, static_cast<uint8_t>(channel)})});
      body = test::Cat({body, test::Event(0, Text(0x04, text))});
    }
    struct Message {
      uint32_t tick;
      Bytes bytes;
    };
    std::vector<Message> messages;
    for (const auto& [channel, notes] : track.parts) {
      for (const Note& n : notes) {
        // The channel is merged into the low four bits of the status byte, so it must be 0 to 15.
        messages.push_back({n.start, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(n.key), 100}});
        messages.push_back({n.start + n.length, {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(n.key), 0}});
      }
    }
    // Notes were queued part by part, each strike with its release, so they need ordering by tick.
    // The sort must be stable: with a chord a bar, the release of key 67 at tick 3072 was queued
    // before its next strike at 3072, and swapping them would cut the new note short.
    std::stable_sort(messages.begin(), messages.end(), [](const Message& a, const Message& b) { return a.tick < b.tick; });
    uint32_t now = 0;
    for (const Message& m : messages) {
      // Events store the time since the one before: a release at 384 and a strike at 768 are both
      // written with 384.
      body = test::Cat({body, test::Event(m.tick - now, m.bytes)});
      now = m.tick;
    }
    builder.Track(test::Cat({body, test::EndOfTrack(0)}));
  }
  return builder.bytes();
}

// The slot whose notes the compiled song's mix part plays, -1 when not exactly one.
int MixSlot(const Bytes& file) {
  std::string error;
  const auto sequence = ReadStandardMidiFile(file, &error);
  if (!sequence) {
    // This records the failure without ending the test, so the remaining cases still run; -1
    // matches no expected slot.
    ADD_FAILURE() << error;
    return -1;
  }
  const auto song = CompileSong(*sequence, {}, &error);
  if (!song) {
    ADD_FAILURE() << error;
    return -1;
  }
  int found = -1;
  for (int slot = 0; slot < kMaxSongParts; ++slot) {
    const auto& events = song->tracks[static_cast<size_t>(slot)].events;
    if (std::none_of(events.begin(), events.end(), [](const SongEvent& e) { return e.player_note != 0; })) continue;
    // A second slot with player notes gives -1 rather than the first one found, so a doubled mix
    // part cannot pass as a right answer.
    if (found >= 0) return -1;
    found = slot;
  }
  return found;
}

PlannedTrack Part(int channel, std::vector<Note> notes, std::optional<std::string> name = std::nullopt) {
  return {std::move(name), {}, {{channel, std::move(notes)}}};
}
// Put first, this noteless track takes the place whose name counts as the song's title, leaving
// the names of later tracks to speak for their parts.
PlannedTrack Title(const std::string& title) { return {title, {}, {}}; }

struct Case {
  const char* what;
  std::vector<PlannedTrack> tracks;
  int slot;  // the default part
};

std::vector<Case> Cases() {
  // The parts most cases share: a busy walking bass in eighths, string chords a bar, and
  // drums (the busiest of all) that strike a high triangle alone in sixteenths.
  const PlannedTrack bass = Part(1, Line(36, kQuarter / 2));
  const PlannedTrack strings = Part(2, Chords(67, kSpan));
  std::vector<Note> hats;
  // This makes 256 strikes against 128 bass notes and 64 in the tune, so a choice by note count
  // alone would land on the drums.
  for (uint32_t tick = 0; tick < kSongSpans * kSpan; tick += kQuarter / 4) hats.push_back({tick, 60, 81});
  const PlannedTrack drums = Part(9, hats);
  const std::vector<Note> tune = Line(72, kQuarter);
  const std::vector<Note> low_line = Line(60, kQuarter);

  std::vector<Case> cases;
  cases.push_back({"no name says it: the highest line of single notes, above higher chords and under drums",
                   {Title("Song"), bass, strings, Part(3, low_line), Part(4, tune), drums}, 3});
  cases.push_back({"a track name says it, on a line below another",
                   {Title("Song"), bass, Part(3, tune), Part(4, low_line, "Melody"), drums}, 2});
  cases.push_back({"an instrument name says it, in any letter case",
                   {Title("Song"), Part(3, tune), {std::nullopt, {{-1, "SOLO trumpet"}}, {{4, low_line}}}, bass}, 1});
  // Slots within one track follow the channel number, not the order listed here: channels 1, 3 and
  // 4 take slots 0, 1 and 2, so Lead Vocal is slot 2.
  cases.push_back({"in one track, the instrument names under channel prefixes say which channel",
                   {{"Song", {{3, "Piano"}, {4, "Lead Vocal"}}, {{3, tune}, {4, low_line}, {1, Line(36, kQuarter / 2)}}}},
                   2});
  cases.push_back({"of several named parts, the highest line",
                   {Title("Song"), Part(3, Line(84, kQuarter)), Part(4, low_line, "Lead Vocal"),
                    Part(5, Line(66, kQuarter), "Lead Guitar"), bass},
                   2});
  // Were the title taken as a part's name, the bass in slot 0 would be chosen.
  cases.push_back({"the first track's name is the song's title, not a part's",
                   {{"Theme of the Night", {}, {{1, Line(36, kQuarter / 2)}}}, Part(3, tune), Part(4, low_line)}, 1});
  // A named part goes before a higher one, so accepting any of these four names would move the
  // result off slot 4.
  cases.push_back({"backing voices, a counter-melody and instruments named after their sound are no tune",
                   {Title("Song"), Part(3, low_line, "Backing Vocals"), Part(4, Line(58, kQuarter), "Counter Melody"),
                    Part(5, Line(56, kQuarter), "Voice Oohs"), Part(6, Line(54, kQuarter), "Lead 2 (sawtooth)"),
                    Part(7, tune), bass},
                   4});
  cases.push_back({"a high bell line of a few notes is no tune",
                   {Title("Song"), Part(3, Line(91, 2 * kSpan)), Part(4, tune), bass, strings}, 1});
  // The solo has 64 notes, as many as the low line, so only the share of the song it covers tells
  // them apart.
  cases.push_back({"a high solo in four spans of sixteen is no tune, even when named so",
                   {Title("Song"), Part(3, Line(88, kQuarter / 4, 0, 4 * kSpan), "Guitar Solo"), Part(4, low_line), bass}, 1});
  // The first part crowds its notes into 4 of 16 spans; the second reaches all 16 with one note in
  // each.
  cases.push_back({"when no part has notes enough both ways, every part counts",
                   {Title("Song"), Part(3, Line(72, kChordSpreadTicks, 0, 4 * kSpan)), Part(4, Line(60, kSpan))}, 0});
  // Every chord key (74, 78, 81) lies above every line key (66 to 70), so without the lowering
  // slot 0 would win.
  cases.push_back({"chords all the way count an octave lower than their pitch",
                   {Title("Song"), Part(3, Chords(74, kQuarter)), Part(4, Line(66, kQuarter)), bass}, 1});
  cases.push_back({"drums are never the tune, not even high ones named so",
                   {Title("Song"), Part(9, hats, "Drum Solo"), bass}, 1});
  std::vector<Note> closed_hats = hats;
  for (Note& n : closed_hats) n.key = 42;
  // Both tracks use channel 9 yet fill separate slots; 256 strikes beat 64.
  cases.push_back({"a song of drums alone plays its busiest drum part",
                   {Title("Song"), Part(9, Line(38, kQuarter)), Part(9, closed_hats)}, 1});
  cases.push_back({"of equal parts, the first", {Title("Song"), Part(3, tune), Part(4, tune), bass}, 0});
  return cases;
}

TEST(TunePart, TheDefaultPartOfEachArrangementIsItsTune) {
  for (const Case& c : Cases()) {
    EXPECT_EQ(MixSlot(Arrangement(c.tracks)), c.slot) << c.what;
  }
}

TEST(TunePart, NamesSayTheTuneByAWordTheyBeginWith) {
  struct NameCase {
    const char* name;
    bool tune;
  };
  // Close pairs mark the limits: a digit or an inner capital may end a word (Melody1, PianoSolo),
  // while a further word can undo a match (Voice against Voice Oohs, Lead Guitar against Lead 1
  // (square)).
  const std::vector<NameCase> cases = {
      {"Melody", true},          {"melody 2", true},         {"Lead Guitar", true},     {"VOCALS", true},
      {"Voice", true},           {"Trumpet Solo", true},     {"PianoSolo", true},       {"tune", true},
      {"Main Theme", true},      {"Melody1", true},          {"Guitar (Lead)", true},
      {"Piano", false},          {"Melodic Tom", false},     {"Absolute", false},       {"Bassoon", false},
      {"Backing Vocals", false}, {"Counter-melody", false},  {"Vocal Harmony", false},  {"Accomp. lead", false},
      {"Voice Oohs", false},     {"Synth Voice", false},     {"Lead 1 (square)", false}, {"Lead 8 (bass + lead)", false},
      {"Square Lead", false},    {"", false},
  };
  for (const NameCase& c : cases) EXPECT_EQ(NameSaysTune(c.name), c.tune) << '"' << c.name << '"';
}

}  // namespace
}  // namespace tam
