// The song compiler on small MIDI files made here: parts, programs, note pairing, lanes,
// collisions, hold notes, the mix part, the song length, the command line, and the song file
// read back by the format's readers and by the song object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "pack/pack_files.h"
#include "platform/byte_io.h"
#include "res/temp_directory.h"
#include "song/tam_format.h"
#include "song/tam_music.h"
#include "sound/smf_builder.h"
#include "sound/smf_reader.h"
#include "song/compile/lane_layout.h"
#include "song/compile/song_compiler.h"
#include "song/compile/song_length.h"
#include "tamc/tamc_command.h"
#include "common/text_lines.h"
#include "tools/tool_test_files.h"

namespace tam::tools {
namespace {

using test::Bytes;

// --- MIDI files made in the test: messages at absolute ticks, 768 ticks a quarter note ---

struct Message {
  // Absolute music position. MidiFile turns it into the delta time that a track chunk stores, so
  // messages can be listed in whatever order is easiest to read.
  uint32_t tick = 0;
  Bytes bytes;
};
using TrackMessages = std::vector<Message>;

// Channels are counted from 0 here and everywhere in the compiler's options and results, while the
// command line and the messages count from 1. Channel 9 is therefore the drum channel 10, and its
// note-ons have status 0x99.
Message On(uint32_t tick, int channel, int note, int velocity = 100) {
  return {tick, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(note), static_cast<uint8_t>(velocity)}};
}
Message Off(uint32_t tick, int channel, int note) {
  return {tick, {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(note), 0}};
}
Message Program(uint32_t tick, int channel, int program) {
  return {tick, {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(program)}};
}
// The tempo is stored as three bytes, high byte first, in microseconds a quarter note: 500000 is
// 0x07A120, so the data bytes are 07 A1 20 and the song runs at 120 beats a minute.
Message Tempo(uint32_t tick, uint32_t micros) {
  return {tick, {0xFF, 0x51, 0x03, static_cast<uint8_t>(micros >> 16), static_cast<uint8_t>(micros >> 8),
                 static_cast<uint8_t>(micros)}};
}

// Filled by position throughout the tests as {start, length, note}, so the order of these fields
// matters.
struct PlannedNote {
  uint32_t start = 0;
  uint32_t length = 0;
  int note = 60;
};
// A note-on and its note-off for each note.
TrackMessages Notes(int channel, const std::vector<PlannedNote>& notes) {
  TrackMessages out;
  for (const PlannedNote& n : notes) {
    out.push_back(On(n.start, channel, n.note));
    out.push_back(Off(n.start + n.length, channel, n.note));
  }
  return out;
}
// Puts the parts one after another without sorting them, so at equal ticks the messages of an
// earlier argument stay ahead. Band relies on this to keep a program change in front of the first
// note.
TrackMessages Join(std::initializer_list<TrackMessages> parts) {
  TrackMessages out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A format-1 file; each track's messages are ordered by tick (equal ticks keep their order)
// and closed by an end of track at `end_tick` or at the last message.
Bytes MidiFile(std::vector<TrackMessages> tracks, uint32_t end_tick = 0, uint16_t division = 768) {
  test::SmfBuilder builder;
  builder.Header(1, static_cast<uint16_t>(tracks.size()), division);
  for (TrackMessages& messages : tracks) {
    // Stability is needed: a program change, a note-off and a note-on at one tick mean different
    // things in a different order, and the tests write them in the order they want.
    std::stable_sort(messages.begin(), messages.end(), [](const Message& a, const Message& b) { return a.tick < b.tick; });
    Bytes body;
    uint32_t now = 0;
    for (const Message& m : messages) {
      // Delta time since the previous message. It can't go below zero because the messages were
      // sorted just above; for ticks 0, 384, 384 the deltas are 0, 384, 0.
      body = test::Cat({body, test::Event(m.tick - now, m.bytes)});
      now = m.tick;
    }
    // Taking the larger of the two keeps the unsigned subtraction from wrapping when the last
    // message lies beyond the wanted end. With the default end of 0 the delta is 0 and the track
    // closes at its last message.
    body = test::Cat({body, test::EndOfTrack(std::max(end_tick, now) - now)});
    builder.Track(body);
  }
  return builder.bytes();
}

// A file that can't be read fails the running test with the reader's message and yields an empty
// sequence, so the caller needs no check of its own. Only for files that are meant to be valid.
MidiSequence Sequence(const Bytes& file) {
  std::string error;
  auto sequence = ReadStandardMidiFile(file, &error);
  EXPECT_TRUE(sequence) << error;
  return sequence ? *sequence : MidiSequence{};
}

// Runs a file through the reader and then the compiler, and fails the test if either refuses it.
// Tests that expect a refusal call CompileSong directly, so that they can look at the error text.
CompiledSong Compile(const Bytes& file, const CompileOptions& options = {}) {
  std::string error;
  auto song = CompileSong(Sequence(file), options, &error);
  EXPECT_TRUE(song) << error;
  return song ? *song : CompiledSong{};
}

// Reduces events to their lanes in event order, which lets a whole layout be compared with one
// list.
std::vector<int> Lanes(const std::vector<SongEvent>& events) {
  std::vector<int> lanes;
  for (const SongEvent& e : events) lanes.push_back(e.lane);
  return lanes;
}

// How many notes of `events` ask for a lane that an earlier note still keeps busy.
int CountLaneClashes(const std::vector<SongEvent>& events) {
  std::map<int, uint64_t> busy_until;
  int clashes = 0;
  for (const SongEvent& e : events) {
    EXPECT_GE(e.lane, 0);
    EXPECT_LT(e.lane, kLaneCount);
    // A lane seen for the first time gets a busy time of 0 from the map, so its first note can't
    // clash.
    if (busy_until[e.lane] > e.start) ++clashes;
    // The sum is made in 64 bits so that a late start plus a long hold can't wrap. The maximum
    // keeps a short note that shares a lane with a hold from freeing the lane before the hold
    // ends.
    busy_until[e.lane] = std::max<uint64_t>(busy_until[e.lane], uint64_t{e.start} + LaneBusyTicks(e, kShortNoteWindow));
  }
  return clashes;
}

// --- parts, programs and note pairing ---

TEST(TamcParts, OnePartPerTrackAndChannelInTrackThenChannelOrder) {
  // Track 1 holds channels 3 and 1 (channel 3 plays first); track 2 repeats channel 1 and plays
  // before both; track 3 has no notes at all.
  const Bytes file = MidiFile({{Tempo(0, 500000)},
                               Join({Notes(2, {{100, 50, 60}}), Notes(0, {{200, 50, 62}})}),
                               Notes(0, {{0, 50, 64}, {300, 50, 65}}),
                               {Program(0, 4, 10)}});
  const CompiledSong song = Compile(file);
  // Tracks 0 and 3 hold only a tempo and a program change, so they give no part, while channel 1
  // gives one part in each of the two tracks that use it.
  ASSERT_EQ(song.parts.size(), 4u) << "three parts and the mix part";
  // Each entry is track, channel from 0, and number of notes. The order comes from the track and
  // channel numbers and not from time: the part in track 2 plays first at tick 0 and still comes
  // last.
  const std::vector<std::tuple<int, int, int>> expected = {{1, 0, 1}, {1, 2, 1}, {2, 0, 2}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(std::make_tuple(int{song.parts[i].track}, int{song.parts[i].channel}, static_cast<int>(song.parts[i].notes)),
              expected[i]) << "part " << i;
    EXPECT_EQ(song.parts[i].slot, static_cast<int>(i));
  }
  EXPECT_EQ(song.parts.back().slot, kMixSlot);
  ASSERT_EQ(song.tracks.size(), static_cast<size_t>(kTrackSlots));
  // Unused slots stay in the song as empty tracks, so the mix part keeps its fixed slot however
  // few parts there are.
  for (int slot = 3; slot < kMixSlot; ++slot) EXPECT_TRUE(song.tracks[static_cast<size_t>(slot)].events.empty()) << slot;
  EXPECT_FALSE(song.tracks[kMixSlot].events.empty());
}

TEST(TamcParts, OfMoreThanSixteenPartsTheSixteenWithTheMostNotesAreKept) {
  // `count` parts over two tracks (channels 1..9 on each); every part has two notes but the
  // ones listed in `single`, which have one.
  auto parts_file = [](int count, std::set<int> single) {
    std::vector<TrackMessages> tracks(2);
    for (int i = 0; i < count; ++i) {
      auto& track = tracks[static_cast<size_t>(i / 9)];
      track.push_back(On(static_cast<uint32_t>(i * 10), i % 9, 60));
      if (!single.contains(i)) track.push_back(On(static_cast<uint32_t>(i * 10 + 500), i % 9, 62));
    }
    // An unstable sort is enough here: starts are i * 10 and i * 10 + 500 with i below 18, so no
    // two messages share a tick.
    std::sort(tracks[1].begin(), tracks[1].end(), [](const Message& a, const Message& b) { return a.tick < b.tick; });
    std::sort(tracks[0].begin(), tracks[0].end(), [](const Message& a, const Message& b) { return a.tick < b.tick; });
    return MidiFile(tracks, 2000);
  };
  // Parts 3 and 12 have one note each and the other sixteen have two, so the choice has no ties
  // and exactly these two must go.
  const CompiledSong kept = Compile(parts_file(18, {3, 12}));
  ASSERT_EQ(kept.parts.size(), 17u) << "16 parts and the mix part";
  std::vector<std::pair<int, int>> pairs;
  // The bound i + 1 leaves out the last entry, which is the mix part and has no source track or
  // channel to compare.
  for (size_t i = 0; i + 1 < kept.parts.size(); ++i) {
    pairs.emplace_back(kept.parts[i].track, kept.parts[i].channel);
    EXPECT_EQ(kept.parts[i].notes, 2u) << i;
  }
  // Parts 3 and 12 of the fixture, written as track and channel: 3 / 9 = 0 with remainder 3, and
  // 12 / 9 = 1 with remainder 3.
  for (const auto& left_out : {std::make_pair(0, 3), std::make_pair(1, 3)}) {
    EXPECT_EQ(std::count(pairs.begin(), pairs.end(), left_out), 0) << "track " << left_out.first;
  }
  EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end())) << "still in track, then channel order";
  ASSERT_FALSE(kept.warnings.empty());
  EXPECT_NE(kept.warnings[0].find("18 parts"), std::string::npos) << kept.warnings[0];
  // The note count in the warning is the total over all parts left out: two parts with one note
  // each make 2.
  EXPECT_NE(kept.warnings[0].find("2 parts of 2 notes left out"), std::string::npos) << kept.warnings[0];

  // The boundary case: sixteen parts still fit, so nothing is dropped or warned about, and
  // together with the mix part they fill every slot.
  const CompiledSong full = Compile(parts_file(16, {}));
  EXPECT_EQ(full.parts.size(), 17u);
  EXPECT_TRUE(full.warnings.empty());
  for (int slot = 0; slot < kTrackSlots; ++slot) EXPECT_FALSE(full.tracks[static_cast<size_t>(slot)].events.empty()) << slot;
}

TEST(TamcParts, AFileWithoutNotesIsRefused) {
  std::string error;
  // Calls the compiler directly because Compile would count the refusal as a failure. The MIDI
  // file itself is well formed and has a length; only the notes are missing.
  auto song = CompileSong(Sequence(MidiFile({{Program(0, 0, 5), Tempo(0, 400000)}}, 768)), {}, &error);
  ASSERT_FALSE(song);
  EXPECT_NE(error.find("no notes"), std::string::npos) << error;
}

TEST(TamcParts, ProgramIsTheLastChangeOnTheChannelUpToTheFirstNote) {
  const Bytes file = MidiFile({
      // Track 0: a program change for channel 2 that a part in track 2 uses, at the tick of
      // its first note.
      {Program(0, 1, 5), Program(400, 1, 33)},
      // Channel 1: two changes before the first note, one after it that must not count.
      {Program(0, 0, 10), Program(100, 0, 19), On(200, 0, 60), Program(300, 0, 70), Off(500, 0, 60)},
      Notes(1, {{400, 100, 62}}),
      Notes(3, {{0, 100, 64}}),                        // no change at all: program 0
      {Program(0, 9, 25), On(0, 9, 36), Off(10, 9, 36)},  // drums: kit 25 with bit 31
  });
  // Program changes are looked up by channel across all tracks, so the part in track 2 takes 33
  // from track 0. A change at the same tick as the first note still counts, which is why 33
  // replaces the earlier 5.
  const CompiledSong song = Compile(file);
  ASSERT_EQ(song.parts.size(), 5u);
  std::map<int, uint32_t> by_channel;
  // Keying by channel is enough because no channel in this file appears in two tracks; a second
  // part on the same channel would overwrite the first.
  for (size_t i = 0; i + 1 < song.parts.size(); ++i) by_channel[song.parts[i].channel] = song.tracks[i].program_code;
  EXPECT_EQ(by_channel[0], 19u);
  EXPECT_EQ(by_channel[1], 33u);
  EXPECT_EQ(by_channel[3], 0u);
  // The top bit marks a drum part and the low bits hold the kit number, so code that wants the
  // number has to mask that bit off.
  EXPECT_EQ(by_channel[9], 0x80000000u | 25u);
}

TEST(TamcParts, NotesPairFirstInFirstOutAndVelocityZeroEndsANote) {
  const Bytes file = MidiFile({{
      On(0, 0, 60, 90), On(100, 0, 60, 80), Off(200, 0, 60), Off(500, 0, 60),  // overlapping C4
      On(600, 0, 62, 70), On(650, 0, 62, 0),                                    // velocity 0 ends D4
      Off(700, 0, 64),                                                          // an off alone
      On(800, 0, 65, 60),                                                       // never ended
  }}, 3000);
  // The first off of C4 at 200 ends the note begun at 0, giving length 200, and the off at 500
  // ends the one begun at 100, giving 400. The note at 800 has no off and runs to the end tick:
  // 3000 - 800 = 2200.
  const CompiledSong song = Compile(file);
  const auto& events = song.tracks[0].events;
  // Four notes from five note-on messages: the one with velocity 0 is an end and makes no event,
  // and the lone off for key 64 is ignored.
  ASSERT_EQ(events.size(), 4u);
  const std::vector<std::tuple<uint32_t, uint32_t, int, int>> expected = {
      {0, 200, 60, 90}, {100, 400, 60, 80}, {600, 50, 62, 70}, {800, 2200, 65, 60}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(std::make_tuple(events[i].start, events[i].length, int{events[i].note}, int{events[i].velocity}), expected[i])
        << "event " << i;
    EXPECT_EQ(events[i].status, 0x90);
  }
}

TEST(TamcParts, TicksOfOtherDivisionsBecomeMusicTicks) {
  // At 480 ticks a quarter note, tick 480 is one quarter and becomes 768, and a length of 240 is
  // half a quarter and becomes 384. Starts and lengths are scaled alike.
  const Bytes file = MidiFile({Notes(4, {{480, 240, 67}})}, 0, 480);
  const CompiledSong song = Compile(file);
  ASSERT_EQ(song.tracks[0].events.size(), 1u);
  EXPECT_EQ(song.tracks[0].events[0].start, 768u);
  EXPECT_EQ(song.tracks[0].events[0].length, 384u);
  EXPECT_EQ(song.tracks[0].events[0].status, 0x94);
}

// --- lanes, holds and collisions ---

TEST(TamcLanes, ScaleStepsGiveLanesAndSharpsShareTheStepBelow) {
  struct Case {
    int note;
    int lane;
    int black;
  };
  // The lane is the scale step within the octave, so octaves don't matter: 35 is 2 * 12 + 11, a B
  // in lane 6, and 127 is 10 * 12 + 7, a G in lane 4. The last three cases cover the ends of the
  // key range.
  const std::vector<Case> cases = {{60, 0, 0}, {61, 0, 1}, {62, 1, 0}, {63, 1, 1}, {64, 2, 0}, {65, 3, 0},
                                   {66, 3, 1}, {67, 4, 0}, {68, 4, 1}, {69, 5, 0}, {70, 5, 1}, {71, 6, 0},
                                   {0, 0, 0},  {35, 6, 0}, {127, 4, 0}};
  std::vector<PlannedNote> notes;
  // Notes are 384 ticks apart and 192 long, so none finds its lane busy and each shows the lane
  // its pitch asks for.
  for (size_t i = 0; i < cases.size(); ++i) notes.push_back({static_cast<uint32_t>(i * 384), 192, cases[i].note});
  const CompiledSong song = Compile(MidiFile({Notes(0, notes)}));
  const auto& events = song.tracks[0].events;
  ASSERT_EQ(events.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(events[i].lane, cases[i].lane) << "note " << cases[i].note;
    EXPECT_EQ(events[i].black_key, cases[i].black) << "note " << cases[i].note;
    EXPECT_EQ(events[i].lane_code, 0);
    EXPECT_EQ(events[i].hold, 0);
  }
}

TEST(TamcLanes, HoldNotesFromTheirLengthButNeverOnDrums) {
  const Bytes file = MidiFile({Notes(0, {{0, 1151, 60}, {2000, 1152, 62}, {4000, 3000, 64}}),
                               Notes(9, {{0, 4000, 49}})});
  // The lengths 1151 and 1152 lie on both sides of the default hold limit, which is one and a half
  // quarter notes; reaching the limit is enough to make a hold.
  const CompiledSong song = Compile(file);
  EXPECT_EQ(Lanes(song.tracks[0].events), (std::vector<int>{0, 1, 2}));
  std::vector<int> holds;
  for (const SongEvent& e : song.tracks[0].events) holds.push_back(e.hold);
  EXPECT_EQ(holds, (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(song.tracks[1].events[0].hold, 0) << "a long cymbal is no hold note";

  CompileOptions shorter;
  // Lowering the limit by one tick turns the 1151-tick note into a hold as well, which shows that
  // the option replaces the default and is also inclusive.
  shorter.hold_ticks = 1151;
  const CompiledSong all_held = Compile(file, shorter);
  for (const SongEvent& e : all_held.tracks[0].events) EXPECT_EQ(e.hold, 1) << e.start;
}

TEST(TamcLanes, ChordsAndNotesUnderHeldNotesMoveToTheNearestFreeLane) {
  struct Case {
    const char* what;
    std::vector<PlannedNote> notes;  // one part
    std::vector<int> lanes;       // in order of start, then note
  };
  // A note whose own lane is busy looks first in the direction of its pitch from the note that
  // blocks it, then the other way at the edge. A hold blocks its lane for its whole length; a
  // shorter note does so for 96 ticks from its start, a 32nd note, even if it sounds for only 40.
  const std::vector<Case> cases = {
      {"a triad on three lanes stays", {{0, 384, 60}, {0, 384, 64}, {0, 384, 67}}, {0, 2, 4}},
      {"C, C# and D at once spread upward", {{0, 384, 60}, {0, 384, 61}, {0, 384, 62}}, {0, 1, 2}},
      {"octaves fill the lanes beside them", {{0, 384, 48}, {0, 384, 60}, {0, 384, 72}}, {0, 1, 2}},
      {"a higher note under a held note moves up", {{0, 1536, 60}, {384, 192, 61}}, {0, 1}},
      {"a lower note under a held note moves down", {{0, 1536, 63}, {384, 192, 62}}, {1, 0}},
      {"at the top lane the search turns downward", {{0, 1536, 71}, {384, 192, 83}}, {6, 5}},
      {"after the held note ends the lane is free again", {{0, 1536, 60}, {1536, 192, 61}}, {0, 0}},
      {"two notes within a 32nd on one lane are split", {{0, 40, 60}, {95, 40, 61}}, {0, 1}},
      {"a 32nd apart they share the lane", {{0, 40, 60}, {96, 40, 61}}, {0, 0}},
      {"a held note does not take a lane already in use", {{0, 1536, 62}, {0, 1536, 63}, {384, 1536, 64}}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    // Each case is compiled as a song of its own, so no lane is still busy from the case before.
    const CompiledSong song = Compile(MidiFile({Notes(0, c.notes)}));
    EXPECT_EQ(Lanes(song.tracks[0].events), c.lanes) << c.what;
    // A note that found a free lane, moved or not, gives no warning; warnings are for notes that
    // had to share one.
    EXPECT_TRUE(song.warnings.empty()) << c.what;
  }
}

TEST(TamcLanes, AnEighthNoteAtOnceStaysOnItsLaneWithAWarning) {
  // The first seven keys are the white keys C to B and take one lane each. The eighth, C an octave
  // up, wants lane 0, finds all seven busy and goes back to lane 0 instead of being dropped.
  const CompiledSong song = Compile(MidiFile({Notes(0, {{0, 384, 60}, {0, 384, 62}, {0, 384, 64}, {0, 384, 65},
                                                        {0, 384, 67}, {0, 384, 69}, {0, 384, 71}, {0, 384, 72}})}));
  EXPECT_EQ(Lanes(song.tracks[0].events), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 0}));
  ASSERT_FALSE(song.warnings.empty());
  EXPECT_NE(song.warnings[0].find("part 0: 1 note shares a lane"), std::string::npos) << song.warnings[0];
}

TEST(TamcLanes, ADensePartKeepsEveryNoteAndClashesOnlyWhereAllLanesAreBusy) {
  // Chords of one to four notes and held notes, pseudo-random but fixed.
  std::vector<PlannedNote> notes;
  uint32_t seed = 12345;
  // A small linear congruential generator rather than a library one, so every platform gets the
  // same notes. The unsigned multiplication wraps by design, and the upper half of the seed is
  // used because the low bits of such a generator repeat quickly.
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  for (uint32_t beat = 0; beat < 150; ++beat) {
    const uint32_t chord = 1 + next(4);
    for (uint32_t i = 0; i < chord; ++i) {
      // About one note in six is a hold of 1152 to 2687 ticks. Beats are 192 ticks apart, so a
      // hold covers at least six of them and lanes really do run out; the others last 40 to 339
      // ticks.
      const uint32_t length = next(6) == 0 ? 1152 + next(1536) : 40 + next(300);
      notes.push_back({beat * 192, length, static_cast<int>(48 + next(30))});
    }
  }
  // A key struck twice at once would pair its offs either way; keep one of each.
  std::set<std::pair<uint32_t, int>> wanted;
  // The insert reports false for a start and key already in the set, which removes the second
  // copy. The same pass fills the set with the notes expected in the result.
  std::erase_if(notes, [&](const PlannedNote& n) { return !wanted.insert({n.start, n.note}).second; });
  const CompiledSong song = Compile(MidiFile({Notes(0, notes)}));
  const auto& events = song.tracks[0].events;
  ASSERT_EQ(events.size(), notes.size()) << "a part keeps every note";
  // Only start and key are compared. A key struck again while it is still held is paired first in,
  // first out, so its lengths can differ from the planned ones: a note planned for 0 to 1500 ends
  // at 300 if the same key also plays from 192 to 300.
  std::set<std::pair<uint32_t, int>> compiled;
  int moved = 0;
  for (const SongEvent& e : events) {
    compiled.insert({e.start, e.note});
    moved += e.lane != PitchLane(e.note) ? 1 : 0;
  }
  EXPECT_EQ(compiled, wanted);
  EXPECT_TRUE(std::is_sorted(events.begin(), events.end(),
                             [](const SongEvent& a, const SongEvent& b) { return a.start < b.start; }));
  // Guards the test itself: if the fixture ever became so sparse that few notes had to move, the
  // clash count below would prove little.
  EXPECT_GT(moved, 20) << "the fixture should make the layout work";
  int stuck = 0;
  // Only the warning that starts with the part's own prefix matches. The scan leaves the number
  // alone on the mix part's warning, and it stays 0 when there is no warning at all.
  for (const std::string& warning : song.warnings) std::sscanf(warning.c_str(), "part 0: %d", &stuck);
  // Equality checks both directions: no clash goes unreported, and no note is reported as stuck
  // when it had a free lane.
  EXPECT_EQ(CountLaneClashes(events), stuck) << "only the notes that found all seven lanes busy clash";
}

TEST(TamcLanes, DrumPartsUseTheDrumLaneTable) {
  // Pairs of drum key and lane. Key 39 still gets a lane although it lies outside the drum table,
  // and it stands last so that it is the last event of the part.
  const std::vector<std::pair<int, int>> kit = {{36, 3}, {38, 1}, {43, 2}, {42, 0}, {47, 4}, {50, 5}, {49, 6}, {39, 5}};
  std::vector<PlannedNote> notes;
  // Hits are 192 ticks apart, twice the time a short note keeps its lane, so no drum is moved away
  // from its table lane.
  for (size_t i = 0; i < kit.size(); ++i) notes.push_back({static_cast<uint32_t>(i * 192), 60, kit[i].first});
  const CompiledSong song = Compile(MidiFile({Notes(9, notes)}));
  const auto& events = song.tracks[0].events;
  ASSERT_EQ(events.size(), kit.size());
  for (size_t i = 0; i < kit.size(); ++i) {
    EXPECT_EQ(events[i].lane, kit[i].second) << "drum " << kit[i].first;
    EXPECT_EQ(events[i].status, 0x99);
  }
  // A drum-only song makes its mix from the drums, without the key outside the table.
  EXPECT_EQ(song.tracks[kMixSlot].events.size(), kit.size() - 1);
  EXPECT_EQ(events.back().player_note, 0) << "the game plays drum 39 itself";
  EXPECT_EQ(song.tracks[kMixSlot].program_code, 0x80000000u);
}

// --- the mix part ---

// Piano on channel 1 (8 notes), bass on channel 2 (4 notes), drums on channel 10 (9 notes,
// one of them a key outside the drum table).
Bytes Band() {
  return MidiFile({
      Join({{Program(0, 0, 0)}, Notes(0, {{0, 384, 60}, {384, 384, 62}, {768, 384, 64}, {1152, 384, 65},
                                         {1536, 384, 67}, {1920, 384, 69}, {2304, 384, 71}, {2688, 1536, 72}})}),
      Join({{Program(0, 1, 33)}, Notes(1, {{0, 768, 48}, {768, 768, 50}, {1536, 768, 52}, {2304, 1920, 53}})}),
      Notes(9, {{0, 60, 36}, {384, 60, 38}, {768, 60, 36}, {1152, 60, 38}, {1536, 60, 36}, {1920, 60, 38},
                {2304, 60, 36}, {2688, 60, 38}, {2688, 60, 39}}),
  });
}

TEST(TamcMix, TheDefaultPartsNotesMakeTheMixAndArePlayerNotesInTheirOwnPart) {
  const CompiledSong song = Compile(Band());
  const auto& mix = song.tracks[kMixSlot].events;
  // Eight notes means the piano was chosen, although the drum part has nine; having the most notes
  // is not what makes a part the default.
  ASSERT_EQ(mix.size(), 8u);
  for (size_t i = 0; i < mix.size(); ++i) {
    const SongEvent& piano = song.tracks[0].events[i];
    // With a single part in the mix nothing else competes for the lanes, so each mix note equals
    // the piano note in the same place, lane included.
    EXPECT_EQ(std::make_tuple(mix[i].start, mix[i].length, mix[i].note, mix[i].lane, mix[i].hold, mix[i].lane_code),
              std::make_tuple(piano.start, piano.length, piano.note, piano.lane, piano.hold, piano.lane_code));
    EXPECT_EQ(mix[i].player_note, 1);
    EXPECT_EQ(piano.player_note, 1) << "marked in its own part too";
  }
  for (size_t slot : {1u, 2u}) {
    for (const SongEvent& e : song.tracks[slot].events) EXPECT_EQ(e.player_note, 0) << "slot " << slot;
  }
  EXPECT_EQ(song.tracks[kMixSlot].program_code, 0u);
}

TEST(TamcMix, ChosenChannelsAreMergedAndTheirLanesLaidOutAcrossParts) {
  CompileOptions options;
  // Listed in reverse on purpose: the order of the option must not matter, and the checks below
  // expect the piano's slot to come first.
  options.mix_channels = {1, 0};  // bass and piano
  const CompiledSong song = Compile(Band(), options);
  const auto& mix = song.tracks[kMixSlot].events;
  ASSERT_EQ(mix.size(), 12u);
  EXPECT_TRUE(std::is_sorted(mix.begin(), mix.end(), [](const SongEvent& a, const SongEvent& b) { return a.start < b.start; }));
  for (const SongEvent& e : mix) {
    EXPECT_EQ(e.player_note, 1);
    // The lane code is the slot of the part a note came from. Comparing it with the channel works
    // only because channels 0 and 1 happen to sit in slots 0 and 1 of this file.
    EXPECT_EQ(e.lane_code, e.Channel()) << "bass notes keep slot 1's colour, piano notes slot 0's";
  }
  // At tick 0 the bass C3 and the piano C4 both want lane 0; in their own parts they keep it.
  EXPECT_EQ(song.tracks[0].events[0].lane, 0);
  EXPECT_EQ(song.tracks[1].events[0].lane, 0);
  // At the same start the lower key comes first and keeps its lane, and the higher one moves up to
  // lane 1. The merged notes are laid out afresh, without changing the lanes in the parts they
  // came from.
  EXPECT_EQ(std::make_tuple(mix[0].note, mix[0].lane, mix[1].note, mix[1].lane),
            std::make_tuple(uint8_t{48}, int16_t{0}, uint8_t{60}, int16_t{1}));
  EXPECT_EQ(CountLaneClashes(mix), 0);
  for (size_t slot : {0u, 1u}) {
    for (const SongEvent& e : song.tracks[slot].events) EXPECT_EQ(e.player_note, 1) << "slot " << slot;
  }
  for (const SongEvent& e : song.tracks[2].events) EXPECT_EQ(e.player_note, 0);
  EXPECT_EQ(song.tracks[kMixSlot].program_code, 0u) << "the piano, slot 0, is the first chosen part";
  EXPECT_EQ(song.parts.back().notes, 12u);
  // One hold from each part: the last piano note with 1536 ticks and the last bass note with 1920.
  EXPECT_EQ(song.parts.back().holds, 2u);
}

TEST(TamcMix, DrumsInTheMixKeepTheirTableLanesWhereFreeAndSkipKeysOutsideIt) {
  CompileOptions options;
  options.mix_channels = {9};
  const CompiledSong song = Compile(Band(), options);
  const auto& mix = song.tracks[kMixSlot].events;
  ASSERT_EQ(mix.size(), 8u);
  for (const SongEvent& e : mix) {
    EXPECT_NE(e.note, 39);
    // The bass drum and the snare keep lanes 3 and 1 from the table because nothing else is in
    // this mix to compete with them.
    EXPECT_EQ(e.lane, e.note == 36 ? 3 : 1);
    EXPECT_EQ(e.lane_code, 2);
  }
  // The hit outside the table stays in the drum part, where it sounds but is not the player's; it
  // is missing only from the mix, which has 8 of the 9 notes.
  EXPECT_EQ(song.tracks[2].events.back().note, 39);
  EXPECT_EQ(song.tracks[2].events.back().player_note, 0);
  EXPECT_EQ(song.tracks[kMixSlot].program_code, 0x80000000u);
}

TEST(TamcMix, AChannelWithoutNotesOrWithoutPlayableNotesIsRefused) {
  CompileOptions silent;
  // Channel 4 counted from 0, which the message names as channel 5.
  silent.mix_channels = {4};
  std::string error;
  auto refused = CompileSong(Sequence(Band()), silent, &error);
  ASSERT_FALSE(refused);
  EXPECT_NE(error.find("channel 5 has no notes"), std::string::npos) << error;

  CompileOptions drums;
  drums.mix_channels = {9};
  // The extra note on channel 0 gives the file an ordinary part, and the drum channel does have a
  // note, so the refusal can only come from the mix being left empty once key 39 is skipped.
  auto only_39 = CompileSong(Sequence(MidiFile({Notes(0, {{0, 10, 60}}), Notes(9, {{0, 10, 39}})})), drums, &error);
  ASSERT_FALSE(only_39);
  EXPECT_NE(error.find("mix part has no notes"), std::string::npos) << error;
}

// --- song length ---

TEST(TamcLength, FollowsTheTempoMapAndRoundsToWholeMilliseconds) {
  struct Case {
    const char* what;
    TrackMessages tempo_track;
    uint32_t end_tick;
    uint32_t ms;
  };
  // One quarter is 768 ticks, so 1536 ticks at the default tempo are 2 * 500 ms. The slower half
  // gives 500 + 1000 ms. Three quarters of 333333 microseconds make 999999, rounded up to 1000 ms;
  // one of 500001 rounds down to 500.
  const std::vector<Case> cases = {
      {"120 bpm by default", {}, 1536, 1000},
      {"a slower second half", {Tempo(0, 500000), Tempo(768, 1000000)}, 1536, 1500},
      {"a change at the end does not count", {Tempo(1536, 100000)}, 1536, 1000},
      {"999.999 ms rounds up", {Tempo(0, 333333)}, 2304, 1000},
      {"500.001 ms rounds down", {Tempo(0, 500001)}, 768, 500},
  };
  for (const Case& c : cases) {
    // The only note ends at tick 10, so the length has to come from the end-of-track time and not
    // from the last note.
    const MidiSequence sequence = Sequence(MidiFile({c.tempo_track, Notes(0, {{0, 10, 60}})}, c.end_tick));
    // Checked first so that a wrong length can be told apart from a wrong end tick in the reader.
    EXPECT_EQ(sequence.end_tick, c.end_tick) << c.what;
    EXPECT_EQ(SongLengthMs(sequence), c.ms) << c.what;
  }
}

// --- the command line and the file it writes ---

class TamcCommand : public ::testing::Test {
 protected:
  // Runs the command in this process with its two streams caught in strings. Both strings are
  // replaced on each run, so checks on them have to come before the next call.
  int Run(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int code = RunTamc(args, out, err);
    out_ = out.str();
    err_ = err.str();
    return code;
  }
  // Puts valid values for the required texts, genre and level in front of the extra arguments. An
  // extra that names one of these options again is a repeated option, which one of the
  // bad-argument cases uses.
  std::vector<std::string> Args(std::vector<std::string> extra) {
    std::vector<std::string> args = {"--title", "Band Test", "--artist", "Nobody", "--genre", "3",
                                     "--maker", "Us", "--level", "7"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  // A fresh directory for each test, since the fixture is built anew each time; input and output
  // files can reuse the same names in different tests.
  testing::TempDir dir_;
  std::string out_;
  std::string err_;
};

TEST_F(TamcCommand, HelpExplainsTheRulesAndSucceeds) {
  // Help wins over everything else: the command line has no input file and still succeeds, with
  // the text on the output stream and nothing on the error stream.
  EXPECT_EQ(Run({"--title", "x", "--help"}), kTamcDone);
  EXPECT_NE(out_.find("usage: tamc"), std::string::npos);
  for (const char* topic : {"--mix", "--hold-ticks", "--length-ms", "Collisions", "Tune", "Mix part", "Exit status"}) {
    EXPECT_NE(out_.find(topic), std::string::npos) << topic;
  }
  EXPECT_TRUE(err_.empty());
}

TEST_F(TamcCommand, BadArgumentsExitTwoWithAMessage) {
  const std::string midi = dir_.Write("band.mid", Band());
  const std::string tam = dir_.Path("band.tam");
  // The first letters of a MIDI header with the fourth one wrong, so the file can be read but is
  // refused for its content.
  const std::string junk = dir_.Write("junk.mid", {'M', 'T', 'h', 'x', 0, 0});
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Each case has one fault, and the text is the part of the message that names it. Several sit
  // just past a limit: code 128 is one above the largest signed byte, and 4294967296 is one above
  // the largest 32-bit length. Mix channel 6 is a valid number and fails later, in the compiler,
  // because the band has no notes there.
  const std::vector<Case> cases = {
      {Args({dir_.Path("missing.mid"), tam}), "cannot read"},
      {Args({junk, tam}), "not a Standard MIDI File"},
      {Args({"--colour", "red", midi, tam}), "unknown option --colour"},
      {Args({}), "give the input MIDI file"},
      {Args({midi, tam, "extra"}), "too many files"},
      {Args({midi, midi}), "would overwrite the input"},
      {Args({"--title", "again", midi, tam}), "--title given twice"},
      {Args({midi, tam, "--mix"}), "--mix needs a value"},
      {{"--title", "t", "--artist", "a", "--genre", "10", "--maker", "m", "--level", "1", midi, tam}, "--genre: '10'"},
      {{"--title", "t", "--artist", "a", "--genre", "1", "--maker", "m", "--level", "0", midi, tam}, "--level: '0'"},
      {{"--title", "t", "--artist", "a", "--genre", "1", "--maker", "m", "--level", "5x", midi, tam}, "--level: '5x'"},
      {{"--title", "", "--artist", "a", "--genre", "1", "--maker", "m", "--level", "5", midi, tam}, "--title must not be empty"},
      {{"--title", std::string(64, 'x'), "--artist", "a", "--genre", "1", "--maker", "m", "--level", "5", midi, tam},
       "--title: 64 bytes"},
      {Args({"--ranking", midi, tam}), "--ranking needs --codes"},
      {Args({"--codes", "1,2,3", midi, tam}), "--codes needs --ranking"},
      {Args({"--ranking", "--codes", "1,2", midi, tam}), "--codes: '1,2'"},
      {Args({"--ranking", "--codes", "1,2,128", midi, tam}), "--codes: '1,2,128'"},
      {Args({"--mix", "0", midi, tam}), "--mix: '0'"},
      {Args({"--mix", "1,,2", midi, tam}), "--mix: '1,,2'"},
      {Args({"--mix", "6", midi, tam}), "channel 6 has no notes"},
      {Args({"--hold-ticks", "0", midi, tam}), "--hold-ticks: '0'"},
      {Args({"--length-ms", "-1", midi, tam}), "--length-ms: '-1'"},
      {Args({"--length-ms", "4294967296", midi, tam}), "--length-ms: '4294967296'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), kTamcBadInput) << c.message;
    EXPECT_NE(err_.find(c.message), std::string::npos) << "wanted \"" << c.message << "\" in: " << err_;
    EXPECT_TRUE(out_.empty()) << c.message;
  }
  // Checked once after the loop, since nearly every case names the same output path; a file left
  // by any of them would still be there.
  EXPECT_FALSE(std::filesystem::exists(tam)) << "nothing is written for bad input";
}

TEST_F(TamcCommand, AnOutputThatCannotBeWrittenExitsOne) {
  const std::string midi = dir_.Write("band.mid", Band());
  // The missing folder is not created for the user. The exit code differs from the one for bad
  // input, so a script can tell the two failures apart.
  EXPECT_EQ(Run(Args({midi, dir_.Path("no-such-folder/band.tam")})), kTamcWriteFailed);
  EXPECT_NE(err_.find("cannot write"), std::string::npos) << err_;
}

TEST_F(TamcCommand, WarnsAboutNotesThatFindAllLanesBusy) {
  std::vector<PlannedNote> cluster;
  // Thirteen keys at once on seven lanes leave 13 - 7 = 6 notes without a lane of their own.
  for (int note = 60; note <= 72; ++note) cluster.push_back({0, 192, note});
  const std::string midi = dir_.Write("cluster.mid", MidiFile({Notes(0, cluster)}));
  // Sharing lanes is only worth a warning: the song is still written and the exit code is that of
  // success.
  EXPECT_EQ(Run(Args({midi, dir_.Path("cluster.tam")})), kTamcDone);
  EXPECT_NE(err_.find("warning: " + midi + ": part 0: 6 notes share a lane"), std::string::npos) << err_;
  // The only part is also the mix, so the same six notes are reported a second time under the mix
  // part's name.
  EXPECT_NE(err_.find("mix part: 6 notes"), std::string::npos) << err_;
}

// The song file, read back by the format's own readers.
struct ReadBack {
  TamInfo info;
  std::vector<TamTrackBlock> tracks;
  Bytes midi;
};
// Takes the file apart with the readers and not with the writer, so a mistake made in writing
// can't hide itself. On a failure it records the failed check and returns what it has so far,
// leaving the caller's comparisons to fail as well.
ReadBack ReadSongFile(const std::string& path) {
  ReadBack back;
  auto bytes = platform::ReadWholeFile(path);
  EXPECT_TRUE(bytes);
  if (!bytes) return back;
  auto entries = ListContainer(*bytes, 16);
  EXPECT_TRUE(entries) << entries.Error();
  if (!entries) return back;
  EXPECT_EQ(entries->size(), 2u);
  for (const ContainerEntry& entry : *entries) {
    // A view into the loaded bytes, with no copy. It is valid only while they live, which is why
    // the MIDI data is copied out into the result.
    std::span<const uint8_t> data(bytes->data() + entry.offset, entry.size);
    if (entry.name == "mid") back.midi.assign(data.begin(), data.end());
    if (entry.name != "inf") continue;
    // The info entry has to begin at this fixed offset in the file, whatever else the container
    // holds.
    EXPECT_EQ(entry.offset, kInfoDataOffset);
    platform::ByteReader in(data);
    auto info = ReadTamInfo(in);
    EXPECT_TRUE(info);
    if (info) back.info = *info;
    TamTrackBlock block;
    uint16_t count = 0;
    // Track blocks follow the info directly and are read until the reader finds no more. The count
    // stored in the file is compared with the events actually read, and each block is copied
    // because the same variable is filled again on the next turn.
    while (ReadTamTrackBlock(in, false, block, count)) {
      EXPECT_EQ(count, block.events.size());
      back.tracks.push_back(block);
    }
    // The loop also stops at a block it can't read, so this check is what shows that it stopped
    // because the data was used up.
    EXPECT_EQ(in.Remaining(), 0u);
  }
  return back;
}

void ExpectSameEvents(const std::vector<SongEvent>& read, const std::vector<SongEvent>& made, const std::string& what) {
  // A fatal check, to keep the loop from running past the shorter list. It leaves only this
  // function, so the calling test goes on with the next slot.
  ASSERT_EQ(read.size(), made.size()) << what;
  for (size_t i = 0; i < read.size(); ++i) {
    const SongEvent& a = read[i];
    const SongEvent& b = made[i];
    EXPECT_EQ(std::tie(a.start, a.length, a.status, a.note, a.velocity, a.player_note, a.lane, a.hold, a.lane_code, a.black_key),
              std::tie(b.start, b.length, b.status, b.note, b.velocity, b.player_note, b.lane, b.hold, b.lane_code, b.black_key))
        << what << " event " << i;
  }
}

TEST_F(TamcCommand, TheSongFileReadsBackWithEveryFieldAndTheMidiFileWhole) {
  const Bytes band = Band();
  const std::string midi = dir_.Write("band.mid", band);
  const std::string tam = dir_.Path("band.tam");
  // Covers the form with an equals sign beside the form with a separate value, and a value that
  // itself begins with a minus sign. The codes -128 and 127 are the smallest and largest accepted,
  // and level 99 goes beyond what the computed level can reach.
  ASSERT_EQ(Run({"--title=Band Test", "--artist", "Nobody", "--genre", "8", "--maker", "Us", "--level", "99",
                 "--genre-text", "Chamber", "--ranking", "--codes", "-128,0,127", "--mix", "1,2", "--hold-ticks",
                 "768", midi, tam}),
            kTamcDone)
      << err_;
  EXPECT_TRUE(err_.empty()) << err_;
  EXPECT_NE(out_.find("3 parts and the mix part"), std::string::npos) << out_;
  // Messages count channels from 1 but tracks and slots from 0, so the band's third track on
  // channel index 9 reads as track 2, channel 10.
  EXPECT_NE(out_.find("slot 2: track 2 channel 10, drum kit 0, 9 notes"), std::string::npos) << out_;

  const ReadBack back = ReadSongFile(tam);
  EXPECT_TRUE(back.info.has_header);
  EXPECT_EQ(back.info.sequencer, "tamc");
  EXPECT_EQ(back.info.title, "Band Test");
  EXPECT_EQ(back.info.artist, "Nobody");
  EXPECT_EQ(back.info.genre_text, "Chamber");
  EXPECT_EQ(back.info.maker, "Us");
  EXPECT_EQ(back.info.genre_index, 8);
  EXPECT_EQ(back.info.level, 99);
  EXPECT_EQ(back.info.ranking_flag, 1);
  EXPECT_EQ(back.info.ranking_codes, (std::array<int16_t, 3>{-128, 0, 127}));
  EXPECT_EQ(back.info.length_ms, 2750u) << "the last note ends at 4224 ticks, 5.5 quarters at 120 bpm";
  EXPECT_EQ(back.midi, band) << "the game plays the MIDI file as it was given";

  CompileOptions options;
  // The same choice as "--mix 1,2" on the command line, counted from 0. The hold limit must match
  // too, or the hold marks and lanes would differ from the file's.
  options.mix_channels = {0, 1};
  options.hold_ticks = 768;
  // Compiling the same bytes directly gives the expected events, so the loop below tests writing
  // and reading and not the layout rules, which have tests of their own.
  const CompiledSong made = Compile(band, options);
  ASSERT_EQ(back.tracks.size(), static_cast<size_t>(kTrackSlots));
  for (size_t slot = 0; slot < back.tracks.size(); ++slot) {
    EXPECT_EQ(back.tracks[slot].program_code, made.tracks[slot].program_code) << slot;
    ExpectSameEvents(back.tracks[slot].events, made.tracks[slot].events, "slot " + std::to_string(slot));
  }
  EXPECT_EQ(back.tracks[1].program_code, 33u);
  EXPECT_EQ(back.tracks[2].program_code, 0x80000000u);
}

TEST_F(TamcCommand, WithoutRankingOrGenreTextAndWithAGivenLength) {
  const std::string midi = dir_.Write("band.mid", Band());
  const std::string tam = dir_.Path("band.tam");
  // The largest length that fits in 32 bits, one below the value refused as bad input. It must
  // come back unchanged and not be replaced by the 2750 ms the band really lasts.
  ASSERT_EQ(Run(Args({"--length-ms", "4294967295", midi, tam})), kTamcDone) << err_;
  const ReadBack back = ReadSongFile(tam);
  EXPECT_EQ(back.info.genre_text, "");
  EXPECT_EQ(back.info.ranking_flag, 0);
  // Without the ranking option the codes are still stored, as zeros, together with a flag of 0.
  EXPECT_EQ(back.info.ranking_codes, (std::array<int16_t, 3>{0, 0, 0}));
  EXPECT_EQ(back.info.length_ms, 4294967295u);
}

// --- the song object loads what tamc writes ---

TEST_F(TamcCommand, TheSongObjectLoadsTheSongInMixModeAndAsAPart) {
  const std::string midi = dir_.Write("band.mid", Band());
  const std::string tam = dir_.Path("band.tam");
  ASSERT_EQ(Run(Args({"--mix", "1,10", midi, tam})), kTamcDone) << err_;
  CompileOptions options;
  options.mix_channels = {0, 9};
  const CompiledSong made = Compile(Band(), options);

  // Separate directories for scores and temporary files keep the song object from touching files
  // outside the test.
  res::TempDirectory scores;
  res::TempDirectory temp;
  Settings settings;
  SongServices services;
  services.temp_dir = temp.Path();
  CTamMusic music(settings, services);
  music.Scores().SetDirectory(scores.Path());
  SongEntry entry;
  entry.path = tam;
  entry.part_count = 4;
  // The choice counts the playable parts and then the mix, so with three parts the mix is choice 3
  // even though its track is in the fixed mix slot.
  entry.chosen_part = 3;  // the last choice: the mix part
  // The object keeps a pointer to the entry, so the entry must outlive the loads, and a change to
  // it below is seen by the next one.
  music.song_entry = &entry;

  ASSERT_TRUE(music.LoadSong());
  EXPECT_EQ(music.title, "Band Test");
  EXPECT_EQ(music.genre_index, 3);
  EXPECT_EQ(music.part_count, 4);
  EXPECT_EQ(music.mix_mode, 1);
  EXPECT_EQ(music.human_track, &music.tracks[kMixSlot]);
  for (int slot = 0; slot < kTrackSlots; ++slot) {
    ExpectSameEvents(music.tracks[static_cast<size_t>(slot)].events, made.tracks[static_cast<size_t>(slot)].events,
                     "loaded slot " + std::to_string(slot));
  }
  EXPECT_EQ(music.tracks[1].program_code, 33u);
  EXPECT_EQ(music.tracks[2].instrument_class, 12);
  // Each part's notes counted once: 8 + 4 + 9 = 21. The 16 notes of the mix are copies from the
  // parts and don't add to the total.
  EXPECT_EQ(music.TotalNoteCount(), 21);

  entry.chosen_part = 1;
  // Loads again into the same object. The count of 4 below is the bass part's own, so the second
  // load replaces the first one's events and doesn't add to them.
  ASSERT_TRUE(music.LoadSong());
  EXPECT_EQ(music.mix_mode, 0);
  EXPECT_EQ(music.human_track, &music.tracks[1]);
  EXPECT_EQ(music.human_track->events.size(), 4u);
}

// --- tamc with only an input: the output name, the texts, the genre and the level ---

Message Meta(uint32_t tick, uint8_t type, const std::string& text) {
  Bytes bytes = {0xFF, type, static_cast<uint8_t>(text.size())};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return {tick, bytes};
}

TEST_F(TamcCommand, OnlyAnInputMakesTheSongBesideItWithTextsFromTheFile) {
  struct Case {
    const char* what;
    std::string name;       // the first track's name, as stored ("" for none)
    std::string copyright;  // as stored
    std::string title;      // UTF-8
    std::string credit;
  };
  const std::vector<Case> cases = {
      {"UTF-8", "F\xC3\xBCr Elise", "", "F\xC3\xBCr Elise", ""},
      {"Latin-1", "F\xFCr Elise", "(C) 1999 J\xF6rg", "F\xC3\xBCr Elise", "1999 J\xC3\xB6rg"},
      {"Shift_JIS", "\x82\xB3\x82\xAD\x82\xE7", "(C) Kumi", "\xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89", "Kumi"},
      {"no name: the file name", "", "Copyright Nobody", "my song", "Copyright Nobody"},
      {"blanks and controls", "  Two\tWords \r\n", "", "Two Words", ""},
      {"cut between characters", std::string(40, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
       "", std::string(40, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", ""},
  };
  for (const Case& c : cases) {
    TrackMessages head = {Tempo(0, 500000)};
    // Each insert goes to the front, so the notice ends up before the name when both are present;
    // the name must be found even when it is not the track's first message.
    if (!c.name.empty()) head.insert(head.begin(), Meta(0, 0x03, c.name));
    if (!c.copyright.empty()) head.insert(head.begin(), Meta(0, 0x02, c.copyright));
    const Bytes file = MidiFile({head, Notes(0, {{0, 384, 60}, {384, 384, 62}})});
    // Clears the folder before each case. Otherwise the song written by the previous case would
    // satisfy the check that the file exists.
    std::filesystem::remove_all(dir_.Path("in"));
    std::filesystem::create_directory(dir_.Path("in"));
    // The extension is in capitals and the name has a space: the output must replace the extension
    // whatever its case and keep the rest of the name.
    const std::string midi = dir_.Write("in/my song.MID", file);
    ASSERT_EQ(Run({midi}), kTamcDone) << c.what << ": " << err_;
    const std::string tam = dir_.Path("in/my song.tam");
    ASSERT_TRUE(std::filesystem::exists(tam)) << c.what << ": " << out_;
    const ReadBack back = ReadSongFile(tam);
    EXPECT_EQ(back.info.title, c.title) << c.what;
    // The notice is the only credit a MIDI file offers, so it fills both the artist and the maker;
    // with no notice both stay empty and the command still succeeds.
    EXPECT_EQ(back.info.artist, c.credit) << c.what;
    EXPECT_EQ(back.info.maker, c.credit) << c.what;
    EXPECT_EQ(back.info.genre_index, 9) << c.what << ": Other";
    EXPECT_EQ(back.info.genre_text, "") << c.what;
    EXPECT_EQ(back.info.level, 2) << c.what << ": two notes in (at least) 4 s at 120 beats a minute: 0.33 + 12 - 10";
    EXPECT_EQ(back.midi, file) << c.what;
  }
}

TEST_F(TamcCommand, EveryOptionStillOverridesWhatTheFileSays) {
  // The file carries its own name and notice, so the checks below show that the options win and
  // not merely that they fill gaps.
  const Bytes file = MidiFile({{Meta(0, 0x03, "Inside"), Meta(0, 0x02, "(c) Someone")}, Notes(0, {{0, 384, 60}})});
  const std::string midi = dir_.Write("over.mid", file);
  ASSERT_EQ(Run({"--title", "Outside", "--artist", "A", "--maker", "M", "--genre", "2", "--level", "12", midi,
                 dir_.Path("elsewhere.tam")}),
            kTamcDone)
      << err_;
  // An explicit output name also replaces the default one, so nothing may appear beside the input.
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("over.tam")));
  const ReadBack back = ReadSongFile(dir_.Path("elsewhere.tam"));
  EXPECT_EQ(std::tie(back.info.title, back.info.artist, back.info.maker), std::make_tuple("Outside", "A", "M"));
  EXPECT_EQ(back.info.genre_index, 2);
  EXPECT_EQ(back.info.level, 12);
  // With a level given, the report must not speak of a computed one.
  EXPECT_EQ(out_.find("computed"), std::string::npos) << out_;
}

TEST_F(TamcCommand, TheComputedLevelFollowsTheNotesASecondAndTheTempo) {
  // Eighth notes over 16 beats (33 notes) at three tempos, and sixteenth notes (65) at the
  // fastest: round(0.65 x notes a second + beats a minute / 10 - 10), kept to 1..9.
  struct Case {
    uint32_t micros_per_quarter;
    uint32_t step;  // ticks between notes
    int level;
  };
  // The first and last cases would fall outside the range, at -2.66 and 11.60, and show that both
  // ends are clamped. The middle two show rounding in each direction: 4.68 to 5 and 8.35 to 8.
  const std::vector<Case> cases = {
      {1'000'000, 384, 1},  // 60 bpm, 33 notes in 16 s: 1.34 + 6 - 10, below 1
      {500'000, 384, 5},    // 120 bpm, 33 in 8 s: 2.68 + 12 - 10 = 4.68
      {400'000, 384, 8},    // 150 bpm, 33 in 6.4 s: 3.35 + 15 - 10 = 8.35
      {400'000, 192, 9},    // 150 bpm, 65 in 6.4 s: 6.60 + 15 - 10, above 9
  };
  std::vector<int> levels;
  std::vector<int> expected;
  for (const Case& c : cases) {
    expected.push_back(c.level);
    std::vector<PlannedNote> notes;
    // The end is inclusive, so 16 beats at 384 ticks give 12288 / 384 + 1 = 33 notes. The pitch
    // walks through seven neighbouring keys, and each note lasts half a step, so none overlaps the
    // next.
    for (uint32_t tick = 0; tick <= 16 * 768; tick += c.step) notes.push_back({tick, c.step / 2, 60 + static_cast<int>(tick / c.step % 7)});
    const std::string midi = dir_.Write("pace.mid", MidiFile({{Tempo(0, c.micros_per_quarter)}, Notes(0, notes)}));
    ASSERT_EQ(Run({midi}), kTamcDone) << err_;
    levels.push_back(ReadSongFile(dir_.Path("pace.tam")).info.level);
  }
  // Compared as whole lists after the loop, so a change in the formula shows its effect on every
  // pace in a single failure.
  EXPECT_EQ(levels, expected);
}

// The songs that ship with the game, one line of songs.txt each: its fields, trimmed, and its
// MIDI file as the build writes it.
struct ShippedSong {
  std::vector<std::string> fields;  // 1: output name, 3: title, 6: hand-set level, 7: maker, 10: mix channels
  Bytes midi;
};
std::vector<ShippedSong> ShippedSongs() {
  std::vector<ShippedSong> songs;
  // The list comes from the source tree but the MIDI files from the build directory, so the songs
  // have to be built before this test can pass.
  auto list = ReadTextFile(testing::SourcePath("content/songs/songs.txt"));
  EXPECT_TRUE(list);
  if (!list) return songs;
  std::istringstream lines(*list);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    ShippedSong song;
    std::istringstream split(line);
    // Splitting this way yields no field after a final separator, so a line whose last field is
    // empty comes out one short and fails the count below.
    for (std::string field; std::getline(split, field, '|');) {
      const size_t first = field.find_first_not_of(' ');
      // Trims spaces only. A field of nothing but spaces has no first character to find and
      // becomes empty; without that case the substring call would throw.
      song.fields.push_back(first == std::string::npos ? "" : field.substr(first, field.find_last_not_of(' ') - first + 1));
    }
    EXPECT_EQ(song.fields.size(), 11u) << line;
    // A malformed line is reported above and then skipped, because callers index the fields up to
    // 10 without checking.
    if (song.fields.size() != 11u) continue;
    const std::string source = std::string(TAMBALA_BINARY_DIR) + "/content/songs/" + song.fields[1] + ".mid";
    auto bytes = platform::ReadWholeFile(source);
    EXPECT_TRUE(bytes) << source;
    if (!bytes) continue;
    song.midi = std::move(*bytes);
    songs.push_back(std::move(song));
  }
  // Keeps the tests that loop over this list from passing on an empty or shortened one.
  EXPECT_EQ(songs.size(), 8u);
  return songs;
}

TEST_F(TamcCommand, OnlyAnInputOnEachShippedSongTakesItsTitleAndItsOwnMixComesCloseToItsLevel) {
  int close = 0;
  // Each song is compiled twice, first with the default part and then with its own mix channels,
  // under two output names.
  for (const ShippedSong& song : ShippedSongs()) {
    const std::vector<std::string>& fields = song.fields;
    const std::string midi = dir_.Write(fields[1] + ".mid", song.midi);
    ASSERT_EQ(Run({midi}), kTamcDone) << fields[1] << ": " << err_;
    const ReadBack back = ReadSongFile(dir_.Path(fields[1] + ".tam"));
    EXPECT_EQ(back.info.title, fields[3]) << "the first track's name";
    EXPECT_EQ(back.info.artist, fields[7]) << "the copyright notice";
    EXPECT_EQ(back.info.genre_index, 9);
    EXPECT_GE(back.info.level, 1);
    EXPECT_LE(back.info.level, 9);
    // The hand-set level is set for the song's own mix part, the tune and its counter-line; the
    // level computed for that part comes close to it, and the tune alone, the default part, is
    // never harder.
    ASSERT_EQ(Run({"--mix", fields[10], midi, dir_.Path(fields[1] + "_mix.tam")}), kTamcDone) << fields[1] << ": " << err_;
    const int mix_level = ReadSongFile(dir_.Path(fields[1] + "_mix.tam")).info.level;
    EXPECT_LE(back.info.level, mix_level) << fields[1];
    const int hand_set = std::stoi(fields[6]);
    // A difference of one level either way counts as close.
    if (std::abs(mix_level - hand_set) <= 1) ++close;
    // Printed on success too, so anyone who changes the level formula can see how every song moves
    // and not only whether the limit still holds.
    std::printf("%s: hand-set level %d, computed %d for its own mix, %d for its tune\n", fields[1].c_str(), hand_set,
                mix_level, back.info.level);
  }
  // One of the eight songs may miss, since a hand-set level is a judgement that the formula only
  // approximates.
  EXPECT_GE(close, 7) << "the computed level is within 1 of the hand-set one for most songs";
}

// Each shipped arrangement's tune is known: the first of its mix channels in songs.txt. Made
// from its MIDI file alone, a song plays that part by default.
TEST_F(TamcCommand, TheDefaultPartOfEachShippedSongIsItsTune) {
  for (const ShippedSong& song : ShippedSongs()) {
    const std::vector<std::string>& fields = song.fields;
    // Takes the number before the first comma and counts it from 0: "4,5" gives 3. Without a comma
    // the search finds nothing and the whole field is used.
    const int tune_channel = std::stoi(fields[10].substr(0, fields[10].find(','))) - 1;
    const std::string midi = dir_.Write(fields[1] + ".mid", song.midi);
    ASSERT_EQ(Run({midi}), kTamcDone) << fields[1] << ": " << err_;
    const ReadBack back = ReadSongFile(dir_.Path(fields[1] + ".tam"));
    ASSERT_EQ(back.tracks.size(), static_cast<size_t>(kTrackSlots)) << fields[1];
    std::vector<int> played_channels;
    uint32_t tune_program = 0;
    for (int slot = 0; slot < kMixSlot; ++slot) {
      const auto& events = back.tracks[static_cast<size_t>(slot)].events;
      // An empty slot also has no player note and is skipped here, which makes reading the first
      // event below valid.
      if (std::none_of(events.begin(), events.end(), [](const SongEvent& e) { return e.player_note != 0; })) continue;
      // The part's channel is the low half of the status byte: 0x93 gives channel 3.
      played_channels.push_back(events.front().status & 0x0F);
      tune_program = back.tracks[static_cast<size_t>(slot)].program_code;
    }
    // Comparing with a list of one checks two things: the tune is marked for the player, and no
    // other part is.
    EXPECT_EQ(played_channels, std::vector<int>{tune_channel}) << fields[1] << ": the player's notes";
    EXPECT_EQ(back.tracks[kMixSlot].program_code, tune_program) << fields[1] << ": the mix part shows the tune's instrument";
  }
}

}  // namespace
}  // namespace tam::tools
