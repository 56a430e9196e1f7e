/*
 * Feeds hand-built Standard MIDI Files to the reader and checks the sequence it returns, its trace
 * lines and its error texts. Bytes go through SmfBuilder into ReadStandardMidiFile, and Describe
 * turns the resulting events into short text lines that are compared with tables of expected
 * lines. Expected times are music ticks, 768 to a quarter note, so a header division of 768 keeps
 * file times as they are and 96 multiplies them by 8. Damage within a track still gives a sequence
 * plus a trace, while a file that cannot be read gives no value and a reason. The last test goes
 * through the disk with LoadStandardMidiFile.
 */
#include "sound/smf_reader.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/byte_io.h"
#include "platform/trace.h"
#include "sound/smf_builder.h"

namespace tam {
namespace {

using test::Bytes;
using test::Cat;
using test::EndOfTrack;
using test::Event;
using test::SmfBuilder;
using test::Tempo;
using test::Vlq;

// One line per event, so that expectations read as a table.
std::string Describe(const MidiEvent& e) {
  char text[64];
  // Numbers are in two bases: tick, track and tempo are decimal, the message bytes are two hex
  // digits. A note 60 at velocity 100 therefore reads "90 3C 64".
  switch (e.kind) {
    // Three bytes are printed whatever the message's length, so a one-byte message such as C0 05
    // shows its unused data2 as 00.
    case MidiEventKind::kChannel:
      std::snprintf(text, sizeof text, "%u tr%u %02X %02X %02X", e.tick, unsigned{e.track},
                    e.status, e.data1, e.data2);
      return text;
    case MidiEventKind::kTempo:
      std::snprintf(text, sizeof text, "%u tr%u tempo %u", e.tick, unsigned{e.track},
                    e.micros_per_quarter);
      return text;
    // The bytes are appended to a string one at a time because a message may be longer than the
    // 64-byte buffer, which holds just the current piece. The first byte printed is the F0 or F7
    // that the reader keeps at the front of the data.
    case MidiEventKind::kSysEx: {
      std::snprintf(text, sizeof text, "%u tr%u sysex", e.tick, unsigned{e.track});
      std::string out = text;
      for (uint8_t b : e.data) {
        std::snprintf(text, sizeof text, " %02X", b);
        out += text;
      }
      return out;
    }
  }
  // Reached just by a kind outside the switch, whose three cases return on their own.
  return "?";
}

// Keeps the sequence's own order, so comparing the result with a table also checks how the tracks
// were merged.
std::vector<std::string> Describe(const MidiSequence& sequence) {
  std::vector<std::string> out;
  for (const MidiEvent& e : sequence.events) out.push_back(Describe(e));
  return out;
}

// Carries its own status byte (note-on, channel 0), so it never leans on running status. Velocity
// 100 appears as 64 in the expected lines.
Bytes NoteOn(uint8_t note) { return {0x90, note, 100}; }

// One row of the table: the file's bytes and what reading them must give. The row's name goes into
// the failure message through SCOPED_TRACE.
struct FileCase {
  const char* name;
  Bytes file;
  std::vector<std::string> events;
  // Grouped so that a row ends in one short brace list: {1536, 0, 1} is an end at tick 1536,
  // format 0, one track. The format and track count are the reader's findings and may differ from
  // the header's claims.
  struct {
    uint32_t end_tick;
    uint16_t format;  // as read
    uint16_t track_count;
  } shape;
  const char* trace = "";  // a line the read must trace ("" for any)
};

// Files that must read successfully, odd ones included. Most rows use a division of 768, where a
// file tick equals a music tick and expected times can be summed straight from the deltas.
std::vector<FileCase> FileCases() {
  std::vector<FileCase> cases;
  // At 96 ticks per quarter a file tick is 768 / 96 = 8 music ticks. The deltas of 48 land at 48 *
  // 8 = 384 and 96 * 8 = 768, and the end of track at 192 * 8 = 1536. A wrong data length for C0
  // or D0 would shift the parse of what follows.
  cases.push_back(
      {"channel messages take their own data lengths (C0 and D0 one byte)",
       SmfBuilder()
           .Header(0, 1, 96)
           .Track(Cat({Event(0, {0xC0, 5}), Event(0, {0xB0, 7, 100}), Event(0, {0x90, 60, 100}),
                       Event(48, {0xD0, 64}), Event(0, {0xE0, 0, 64}), Event(48, {0x80, 60, 0}),
                       Event(0, {0xA0, 60, 10}), EndOfTrack(96)}))
           .bytes(),
       {"0 tr0 C0 05 00", "0 tr0 B0 07 64", "0 tr0 90 3C 64", "384 tr0 D0 40 00",
        "384 tr0 E0 00 40", "768 tr0 80 3C 00", "768 tr0 A0 3C 0A"},
       {1536, 0, 1}});
  // The pairs {62, 100}, {64, 100}, {65, 100} and {66, 0} give no status and must still read as
  // 0x90 after a text event, an F0 message and an F7 escape. The later {4} must take the newer
  // status C1, which has one data byte.
  cases.push_back({"running status survives meta and system-exclusive events",
                   SmfBuilder()
                       .Header(0, 1, 768)
                       .Track(Cat({Event(0, {0x90, 60, 100}), Event(10, {62, 100}),
                                   Event(0, {0xFF, 0x01, 3, 'a', 'b', 'c'}), Event(10, {64, 100}),
                                   Event(0, {0xF0, 2, 0x41, 0xF7}), Event(10, {65, 100}),
                                   Event(0, {0xF7, 1, 0xF8}), Event(1, {66, 0}),
                                   Event(0, {0xC1, 3}), Event(5, {4}), EndOfTrack(0)}))
                       .bytes(),
                   {"0 tr0 90 3C 64", "10 tr0 90 3E 64", "20 tr0 90 40 64", "20 tr0 sysex F0 41 F7",
                    "30 tr0 90 41 64", "30 tr0 sysex F7 F8", "31 tr0 90 42 00", "31 tr0 C1 03 00",
                    "36 tr0 C1 04 00"},
                   {36, 0, 1}});
  // The length byte is not part of the kept data: F0 05 7E ... becomes F0 7E .... A length of 0
  // leaves F0 alone, and a message that does not end in F7 is kept as it stands, with no F7 added.
  cases.push_back({"system exclusive and escapes keep their bytes from F0 or F7 on",
                   SmfBuilder()
                       .Header(0, 1, 768)
                       .Track(Cat({Event(0, {0xF0, 5, 0x7E, 0x7F, 0x09, 0x01, 0xF7}),
                                   Event(4, {0xF0, 0}), Event(0, {0xF0, 3, 0x43, 0x12, 0x00}),
                                   Event(0, {0xF7, 2, 0x07, 0xF7}), EndOfTrack(0)}))
                       .bytes(),
                   {"0 tr0 sysex F0 7E 7F 09 01 F7", "4 tr0 sysex F0", "4 tr0 sysex F0 43 12 00",
                    "4 tr0 sysex F7 07 F7"},
                   {4, 0, 1}});
  // A division of 384 doubles times, so the tempo at 384 lands on 768 and those at 394 on 788. The
  // tempo event of 4 bytes is read from its first three (07 A1 20 is 500000) and its extra byte
  // skipped; the one of 2 bytes gives no event.
  cases.push_back({"tempo events are kept, other meta events skipped, a tempo of 0 dropped",
                   SmfBuilder()
                       .Header(0, 1, 384)
                       .Track(Cat({Tempo(0, 500000), Event(0, {0xFF, 0x58, 4, 4, 2, 24, 8}),
                                   Event(0, {0xFF, 0x59, 2, 0xFD, 0}), Event(0, {0xFF, 0x03, 0}),
                                   Event(0, {0xFF, 0x7F, 3, 0x00, 0x00, 0x41}), Tempo(384, 400000),
                                   Tempo(10, 0), Event(0, {0xFF, 0x51, 4, 0x07, 0xA1, 0x20, 0x99}),
                                   Event(0, {0xFF, 0x51, 2, 0x07, 0xA1}),
                                   Event(0, {0xFF, 0x20, 1, 0x00}), EndOfTrack(0)}))
                       .bytes(),
                   {"0 tr0 tempo 500000", "768 tr0 tempo 400000", "788 tr0 tempo 500000"},
                   {788, 0, 1}});
  // Three events share tick 200: track 0's note comes first although track 1 has events there too,
  // then track 1's two in the order they were written. The end tick is the later of the track
  // ends, 300 against 250.
  cases.push_back(
      {"format 1 merges by tick, then track, then place in the track",
       SmfBuilder()
           .Header(1, 2, 768)
           .Track(Cat({Tempo(0, 600000), Event(200, NoteOn(60)), EndOfTrack(100)}))
           .Track(Cat({Event(0, {0xC1, 1}), Event(100, {0x91, 64, 100}), Event(100, {0x81, 64, 0}),
                       Event(0, {0xB1, 7, 100}), EndOfTrack(50)}))
           .bytes(),
       {"0 tr0 tempo 600000", "0 tr1 C1 01 00", "100 tr1 91 40 64", "200 tr0 90 3C 64",
        "200 tr1 81 40 00", "200 tr1 B1 07 64"},
       {300, 1, 2}});
  // The notes inside "MTrl" must not appear, and the track after it still counts as track 1, so
  // skipped chunks take no track number. The last chunk claims 1000 bytes but holds 2, which must
  // not fail the read.
  cases.push_back(
      {"unknown chunks are skipped by their length, wherever they stand",
       SmfBuilder()
           .Header(1, 2, 768)
           .Chunk("XFIH", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})
           .Track(Cat({Event(5, NoteOn(60)), EndOfTrack(0)}))
           .Chunk("MTrl", Cat({Event(0, NoteOn(1)), EndOfTrack(0)}))  // not a track: one letter off
           .Chunk("abcd", {})
           .Track(Cat({Event(7, NoteOn(61)), EndOfTrack(0)}))
           .Chunk("tail", {1, 2}, 1000)  // claims more than the file holds
           .bytes(),
       {"5 tr0 90 3C 64", "7 tr1 90 3D 64"},
       {7, 1, 2}});
  // Seven bytes are one short of a chunk header, which takes 4 bytes of id and 4 of size.
  cases.push_back({"bytes after the last chunk that make no chunk header are ignored",
                   SmfBuilder()
                       .Header(0, 1, 768)
                       .Track(Cat({Event(5, NoteOn(60)), EndOfTrack(0)}))
                       .Raw({0, 0, 0, 0, 0, 0, 0})
                       .bytes(),
                   {"5 tr0 90 3C 64"},
                   {5, 0, 1}});
  // Track 0's last event is a text event at 5 + 50 = 55. It leaves no entry in the sequence, yet
  // its time sets the end tick, past track 1's end at 7 + 3 = 10.
  cases.push_back({"a missing end of track is tolerated and ends at the last event",
                   SmfBuilder()
                       .Header(1, 2, 768)
                       .Track(Cat({Event(5, NoteOn(60)), Event(50, {0xFF, 0x01, 1, 'x'})}))
                       .Track(Cat({Event(7, NoteOn(61)), EndOfTrack(3)}))
                       .bytes(),
                   {"5 tr0 90 3C 64", "7 tr1 90 3D 64"},
                   {55, 1, 2},
                   "SMF: track 0 has no end of track\n"});
  // The track count comes from the chunks found, 2, not from the header's 1. Read as format 1 the
  // tracks run together, so track 1's note at 10 comes before track 0's at 20.
  cases.push_back({"a format-0 header over two tracks is read as format 1",
                   SmfBuilder()
                       .Header(0, 1, 768)
                       .Track(Cat({Event(20, NoteOn(60)), EndOfTrack(0)}))
                       .Track(Cat({Event(10, NoteOn(61)), EndOfTrack(0)}))
                       .bytes(),
                   {"10 tr1 90 3D 64", "20 tr0 90 3C 64"},
                   {20, 1, 2},
                   "SMF: format 0 with 2 tracks, read as format 1\n"});
  // The track must be looked for after the header's claimed 8 bytes; starting after 6 would take
  // AA BB for the beginning of a chunk id. At division 96 the delta of 1 becomes tick 8.
  cases.push_back({"a header longer than 6 bytes is read, its extra bytes skipped",
                   SmfBuilder()
                       .Chunk("MThd", {0, 0, 0, 1, 0, 96, 0xAA, 0xBB})
                       .Track(Cat({Event(1, NoteOn(60)), EndOfTrack(0)}))
                       .bytes(),
                   {"8 tr0 90 3C 64"},
                   {8, 0, 1}});
  // The track has no end-of-track event either, so it ends at its last event, tick 5 + 5 = 10.
  cases.push_back({"a track chunk longer than the file is read up to the file's end",
                   SmfBuilder()
                       .Header(0, 1, 768)
                       .Track(Cat({Event(5, NoteOn(60)), Event(5, {62, 0})}), 100000)
                       .bytes(),
                   {"5 tr0 90 3C 64", "10 tr0 90 3E 00"},
                   {10, 0, 1}});
  // The end tick is the end-of-track event's own time, 5 + 5 = 10, not that of the last note.
  cases.push_back({"bytes after the end of track in its chunk are not events",
                   SmfBuilder()
                       .Header(0, 1, 768)
                       .Track(Cat({Event(5, NoteOn(60)), EndOfTrack(5), Event(0, NoteOn(61))}))
                       .bytes(),
                   {"5 tr0 90 3C 64"},
                   {10, 0, 1}});
  // Each track starts where the one before it ended. At 8 music ticks per file tick, track 0 ends
  // at 96 * 8 = 768 and track 1 at 768 + 96 * 8 = 1536, so track 2's note at 12 lands on 1536 + 96
  // = 1632.
  cases.push_back(
      {"format 2 plays its tracks one after another",
       SmfBuilder()
           .Header(2, 3, 96)
           .Track(Cat({Event(0, NoteOn(60)), EndOfTrack(96)}))
           .Track(Cat({Event(0, NoteOn(61)), Event(48, NoteOn(62)), EndOfTrack(48)}))
           .Track(Cat({Event(12, NoteOn(63))}))  // no end of track: ends at its last event
           .bytes(),
       {"0 tr0 90 3C 64", "768 tr1 90 3D 64", "1152 tr1 90 3E 64", "1632 tr2 90 3F 64"},
       {1632, 2, 3}});
  // 0x0FFFFFFF fills the 28 bits that four bytes of 7 can carry and is encoded as FF FF FF 7F.
  cases.push_back({"a 4-byte variable-length delta at its largest",
                   SmfBuilder()
                       .Header(0, 1, 768)
                       .Track(Cat({Event(0x0FFFFFFF, NoteOn(60)), EndOfTrack(0)}))
                       .bytes(),
                   {"268435455 tr0 90 3C 64"},
                   {268435455, 0, 1}});
  {
    // Sixteen of the largest deltas and 15 more make 2^32 - 1 ticks at 768 per quarter; one more
    // tick is damage.
    FileCase c{"music time reaches 2^32 - 1 ticks and no further",
               {},
               {},
               {4294967295u, 0, 1},
               "(a time beyond 2^32 music ticks)"};
    Bytes track;
    char text[48];
    // The product stays within 32 bits up to the last step: 16 * 0x0FFFFFFF is 4294967280. The
    // loop variable also serves as the note number, so the expected lines tell the notes apart.
    for (uint32_t i = 1; i <= 16; ++i) {
      track = Cat({track, Event(0x0FFFFFFF, NoteOn(static_cast<uint8_t>(i)))});
      std::snprintf(text, sizeof text, "%u tr0 90 %02X 64", i * 0x0FFFFFFFu, i);
      c.events.push_back(text);
    }
    // 4294967280 + 15 is 4294967295, the last tick that fits, so note 17 (hex 11) is kept. Note 18
    // lies one tick further and must end the track without an entry.
    track = Cat({track, Event(15, NoteOn(17)), Event(1, NoteOn(18)), EndOfTrack(0)});
    c.events.push_back("4294967295 tr0 90 11 64");
    c.file = SmfBuilder().Header(0, 1, 768).Track(track).bytes();
    cases.push_back(c);
  }
  // A RIFF wrapper: "RIFF", size, "RMID", then chunks with little-endian sizes.
  {
    const Bytes smf =
        SmfBuilder().Header(0, 1, 768).Track(Cat({Event(3, NoteOn(60)), EndOfTrack(0)})).bytes();
    // The LIST chunk claims 3 bytes but is followed by a fourth, since RIFF pads odd chunks to an
    // even length. The data chunk is found only if that padding byte is stepped over. The
    // wrapper's own size is left at 0, and the file must read all the same.
    Bytes rmid = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'L', 'I',
                  'S', 'T', 3,   0,   0, 0, 1, 2, 3,   0,   'd', 'a', 't', 'a'};
    // The size follows the "data" id directly, so it must be appended before the MIDI bytes.
    platform::PutU32(rmid, static_cast<uint32_t>(smf.size()));
    rmid.insert(rmid.end(), smf.begin(), smf.end());
    cases.push_back(
        {"a RIFF RMID file is read through its data chunk", rmid, {"3 tr0 90 3C 64"}, {3, 0, 1}});
  }
  return cases;
}

// Runs the whole table through the reader. A read that gives no value ends the test at that row,
// because ASSERT_TRUE returns from it; a mismatch in the result lets the later rows run.
TEST(SmfReaderTest, ReadsTheFilesOfTheTable) {
  for (const FileCase& c : FileCases()) {
    SCOPED_TRACE(c.name);
    // Made anew for each row, so that a line traced for one file cannot satisfy the check of
    // another.
    platform::TraceCapture trace;
    std::string error;
    const auto sequence = ReadStandardMidiFile(c.file, &error);
    ASSERT_TRUE(sequence.has_value()) << error;
    EXPECT_EQ(Describe(*sequence), c.events);
    EXPECT_EQ(sequence->end_tick, c.shape.end_tick);
    EXPECT_EQ(sequence->format, c.shape.format);
    EXPECT_EQ(sequence->track_count, c.shape.track_count);
    EXPECT_TRUE(trace.Contains(c.trace)) << trace.Text();
  }
}

// Time signatures: kept from every track, sorted by their ticks, those that count in no note
// (a numerator of 0, a note shorter than a 128th) or are cut short left out.
TEST(SmfReaderTest, KeepsTheTimeSignaturesOfEveryTrackByTick) {
  // The denominator is given as a power of two: numerator 6 with power 3 is 6/8. The last two
  // bytes of the event are the same in each signature here.
  auto meter = [](uint32_t delta, uint8_t numerator, uint8_t power) {
    return Event(delta, {0xFF, 0x58, 0x04, numerator, power, 24, 8});
  };
  // Track 0 gives 4/4 at 0 and 3/4 at 1536 * 2 = 3072; track 1 gives 6/8 at 768 * 2 = 1536, which
  // must sort between them. Left out are the numerator 0, the power 9 (a 512th note) and the event
  // of one data byte.
  const Bytes smf = SmfBuilder()
                        .Header(1, 2, 384)  // music time is twice the file's ticks
                        .Track(Cat({meter(0, 4, 2), meter(1536, 3, 2), meter(0, 0, 2), meter(384, 6, 9),
                                    Event(0, {0xFF, 0x58, 0x01, 5}), EndOfTrack(0)}))
                        .Track(Cat({meter(768, 6, 3), EndOfTrack(0)}))
                        .bytes();
  std::string error;
  const auto sequence = ReadStandardMidiFile(smf, &error);
  ASSERT_TRUE(sequence.has_value()) << error;
  std::vector<std::tuple<uint32_t, int, int>> meters;
  for (const MeterChange& m : sequence->meters) meters.emplace_back(m.tick, m.numerator, m.denominator_power);
  EXPECT_EQ(meters, (std::vector<std::tuple<uint32_t, int, int>>{{0, 4, 2}, {1536, 6, 3}, {3072, 3, 2}}));
  EXPECT_TRUE(sequence->events.empty()) << "time signatures are no events of the segment";
}

// Damage inside a track ends that track, keeps what it read before, and leaves the other tracks.
TEST(SmfReaderTest, DamageEndsOnlyTheDamagedTrack) {
  // The trace is matched as a part of the traced text. Some rows give the line's beginning with
  // track and byte offset, others just the reason in parentheses.
  struct Case {
    const char* name;
    Bytes damaged_track;
    std::vector<std::string> events;
    const char* trace;
  };
  // The note most damaged tracks begin with, at tick 1. The row whose very first event is damaged
  // expects just the other track's note.
  const std::string kept = "1 tr0 90 3C 64";
  const std::string intact = "2 tr1 91 3D 64";
  // The byte in the trace is where the damaged event starts, counting from its delta. In the
  // second row the first event takes 4 bytes (01 90 3C 64), so the 5-byte delta after it is
  // reported at byte 4.
  const Case cases[] = {
      {"a data byte with no running status",
       Cat({Event(0, {60, 100}), Event(0, NoteOn(62))}),
       {intact},
       "SMF: track 0 is damaged at byte 0 of its data (a data byte without running status); the "
       "rest of it is skipped\n"},
      {"a variable-length delta of 5 bytes",
       Cat({Event(1, NoteOn(60)), Bytes{0x81, 0x80, 0x80, 0x80, 0x00}, NoteOn(62), EndOfTrack(0)}),
       {kept, intact},
       "SMF: track 0 is damaged at byte 4 of its data (a variable-length number longer than 4 "
       "bytes)"},
      {"a system-exclusive length of 5 bytes",
       Cat({Event(1, NoteOn(60)), Event(0, {0xF0, 0x80, 0x80, 0x80, 0x80, 0x01, 0xF7})}),
       {kept, intact},
       "(a variable-length number longer than 4 bytes)"},
      {"an undefined status byte",
       Cat({Event(1, NoteOn(60)), Event(0, {0xF4, 1, 2}), EndOfTrack(0)}),
       {kept, intact},
       "(the undefined status byte 0xF4)"},
      {"a status byte where a data byte belongs",
       Cat({Event(1, NoteOn(60)), Event(0, {0x90, 0x80, 1}), EndOfTrack(0)}),
       {kept, intact},
       "(a status byte inside a channel message)"},
      {"a system-exclusive message longer than its track",
       Cat({Event(1, NoteOn(60)), Event(0, {0xF0, 10, 1, 2})}),
       {kept, intact},
       "(a system-exclusive message longer than the track)"},
      {"a meta event longer than its track",
       Cat({Event(1, NoteOn(60)), Event(0, {0xFF, 0x01, 9, 1})}),
       {kept, intact},
       "(a meta event longer than the track)"},
      {"a channel message cut by the track's end",
       Cat({Event(1, NoteOn(60)), Event(0, {0x90, 60})}),
       {kept, intact},
       "(the track ends inside a channel message)"},
      {"a delta cut by the track's end",
       Cat({Event(1, NoteOn(60)), Bytes{0x81}}),
       {kept, intact},
       "(the track ends inside a variable-length number)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::TraceCapture trace;
    // The undamaged track comes second, so finding its note shows that the reader went on to the
    // next chunk. It plays on channel 1, which keeps its line distinct from those of the damaged
    // track.
    const Bytes file = SmfBuilder()
                           .Header(1, 2, 768)
                           .Track(c.damaged_track)
                           .Track(Cat({Event(2, {0x91, 61, 100}), EndOfTrack(0)}))
                           .bytes();
    const auto sequence = ReadStandardMidiFile(file, nullptr);
    ASSERT_TRUE(sequence.has_value());
    EXPECT_EQ(Describe(*sequence), c.events);
    EXPECT_TRUE(trace.Contains(c.trace)) << trace.Text();
  }
}

// A note-on per (file time, expected tick), numbered 0, 1, 2... by its note, and the lines
// Describe gives for them.
struct TimedNotes {
  Bytes track;
  std::vector<std::string> expected;
};
// The times must not decrease: each delta is an unsigned difference from the time before, so a
// step back would wrap to a huge value. Times 1, 95, 96 give deltas 1, 94, 1. The expected lines
// name track 0, so the notes belong in a file's first track.
TimedNotes NotesAt(const std::vector<std::pair<uint32_t, uint32_t>>& times) {
  TimedNotes out;
  uint32_t previous = 0;
  for (const auto& [time, tick] : times) {
    // Taken before this note's line is added, so it equals the note's index. It is written as a
    // MIDI data byte and so must stay below 128.
    const uint8_t note = static_cast<uint8_t>(out.expected.size());
    out.track = Cat({out.track, Event(time - previous, NoteOn(note))});
    char text[48];
    std::snprintf(text, sizeof text, "%u tr0 90 %02X 64", tick, note);
    out.expected.push_back(text);
    previous = time;
  }
  return out;
}

// Each event's absolute time is converted on its own: tick = floor((t * 768 + q / 2) / q).
TEST(SmfReaderTest, ConvertsEveryDivisionToMusicTimeRoundingHalvesUp) {
  struct Case {
    uint16_t division;
    std::vector<std::pair<uint32_t, uint32_t>> times;  // file time -> music tick
  };
  // For division 480 and t = 3: (2304 + 240) / 480 = 5.3, so tick 5. For 32767, t = 21 gives
  // (16128 + 16383) / 32767, below 1, and t = 22 gives 33279 / 32767, so tick 1. For division 1,
  // 5592405 is the last file time that fits: 5592405 * 768 = 4294967040, and one more quarter
  // would pass 2^32 - 1.
  const Case cases[] = {
      {96, {{1, 8}, {95, 760}, {96, 768}, {1000, 8000}}},
      {480, {{1, 2}, {2, 3}, {3, 5}, {240, 384}, {479, 766}, {480, 768}}},
      {1000, {{1, 1}, {2, 2}, {3, 2}, {651, 500}, {1000, 768}}},
      // Rounding each delta of 1 would end at 7 * 110 = 770, not 768.
      {7, {{1, 110}, {2, 219}, {3, 329}, {4, 439}, {5, 549}, {6, 658}, {7, 768}}},
      {512, {{1, 2}, {2, 3}, {3, 5}}},   // 1.5 -> 2, 4.5 -> 5: halves go up
      {1536, {{1, 1}, {2, 1}, {3, 2}}},  // 0.5 -> 1, 1.5 -> 2
      {1, {{1, 768}, {5592405, 4294967040u}}},
      {32767, {{1, 0}, {21, 0}, {22, 1}, {32767, 768}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.division);
    const TimedNotes notes = NotesAt(c.times);
    // The end of track adds no time, so the end tick must equal the last note's tick.
    const Bytes track = Cat({notes.track, EndOfTrack(0)});
    const auto sequence =
        ReadStandardMidiFile(SmfBuilder().Header(0, 1, c.division).Track(track).bytes(), nullptr);
    ASSERT_TRUE(sequence.has_value());
    EXPECT_EQ(Describe(*sequence), notes.expected);
    EXPECT_EQ(sequence->end_tick, c.times.back().second);
  }
}

// SMPTE files are read at 120 beats per minute (1536 ticks a second); their tempo events are
// dropped so that playing at that tempo sounds each event at its own second.
TEST(SmfReaderTest, ReadsSmpteTimeAt120BeatsPerMinute) {
  struct Case {
    uint8_t frames;  // the division's high byte is minus this
    uint8_t ticks_per_frame;
    std::vector<std::pair<uint32_t, uint32_t>> times;  // file time -> music tick
    const char* trace;
  };
  // The file's rate is frames times ticks per frame: 25 * 40 = 1000 a second, so t = 333 is 333 *
  // 1.536 = 511.5 less a little, tick 511. In the 29-frame row t = 30000 tells the rates apart:
  // 2997.003 ticks a second give 15375, a plain 3000 would give 15360.
  const Case cases[] = {
      {25,
       40,
       {{1, 2}, {333, 511}, {500, 768}, {1000, 1536}},
       "SMPTE timing (25 frames per second, 40 ticks per frame) read at 120 beats per minute; 1 "
       "tempo events dropped"},
      {24, 4, {{1, 16}, {7, 112}, {96, 1536}}, "(24 frames per second, 4 ticks per frame)"},
      {30, 80, {{1, 1}, {25, 16}, {2400, 1536}}, "(30 frames per second, 80 ticks per frame)"},
      // 29 is 29.97 drop-frame: 2997.003 ticks a second at 100 ticks a frame.
      {29,
       100,
       {{1, 1}, {3, 2}, {2997, 1536}, {29970, 15360}, {30000, 15375}},
       "(29 frames per second, 100 ticks per frame)"},
  };
  for (const Case& c : cases) {
    // Widened to int, because a uint8_t would be printed as a character.
    SCOPED_TRACE(int{c.frames});
    const TimedNotes notes = NotesAt(c.times);
    // The tempo event at the start must be missing from the expected lines; it is the one the
    // first row's trace counts as dropped.
    const Bytes track = Cat({Tempo(0, 250000), notes.track, EndOfTrack(0)});
    // The high byte is the negative frame rate in two's complement: 25 frames give 256 - 25 =
    // 0xE7, and with 40 ticks a frame the division is 0xE728.
    const uint16_t division = static_cast<uint16_t>(((256 - c.frames) << 8) | c.ticks_per_frame);
    platform::TraceCapture trace;
    const auto sequence =
        ReadStandardMidiFile(SmfBuilder().Header(0, 1, division).Track(track).bytes(), nullptr);
    ASSERT_TRUE(sequence.has_value());
    EXPECT_EQ(Describe(*sequence), notes.expected);
    EXPECT_EQ(sequence->end_tick, c.times.back().second);
    EXPECT_TRUE(trace.Contains(c.trace)) << trace.Text();
  }
}

// The reason must match exactly, both in the error text and inside the traced line.
TEST(SmfReaderTest, RejectsFilesThatCannotBeReadWithTheReason) {
  const Bytes track = Cat({Event(0, NoteOn(60)), EndOfTrack(0)});
  struct Case {
    const char* name;
    Bytes file;
    const char* reason;
  };
  // Rows that look alike differ in their reason. A header cut by the file's end is told from a
  // complete one that claims just 5 bytes, and a RIFF file of another kind from an RMID file
  // without data. In 0xE928 the high byte is 256 - 23; 0xE700 is 25 frames with 0 ticks. The
  // header's track count does not stand in for a real MTrk chunk.
  const Case cases[] = {
      {"empty", {}, "no MThd header"},
      {"another file", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "no MThd header"},
      {"a misspelt header", SmfBuilder().Chunk("MThx", {0, 0, 0, 1, 0, 96}).Track(track).bytes(),
       "no MThd header"},
      {"a header cut short", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0},
       "the file ends inside the header"},
      {"a header of 5 bytes", SmfBuilder().Chunk("MThd", {0, 0, 0, 1, 0}).Track(track).bytes(),
       "a header of 5 bytes"},
      {"format 3", SmfBuilder().Header(3, 1, 96).Track(track).bytes(), "format 3"},
      {"division 0", SmfBuilder().Header(0, 1, 0).Track(track).bytes(),
       "division of 0 ticks per quarter note"},
      {"23 frames a second", SmfBuilder().Header(0, 1, 0xE928).Track(track).bytes(),
       "SMPTE division with 23 frames per second"},
      {"0 ticks a frame", SmfBuilder().Header(0, 1, 0xE700).Track(track).bytes(),
       "SMPTE division with 0 ticks per frame"},
      {"no track", SmfBuilder().Header(0, 1, 96).Chunk("MTrX", track).bytes(), "no track"},
      {"a RIFF RMID without data",
       Bytes{'R', 'I', 'F', 'F', 12, 0, 0, 0, 'R', 'M', 'I', 'D', 'L', 'I', 'S', 'T', 0, 0, 0, 0},
       "a RIFF RMID file without a data chunk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::TraceCapture trace;
    std::string error;
    EXPECT_FALSE(ReadStandardMidiFile(c.file, &error).has_value());
    EXPECT_EQ(error, c.reason);
    EXPECT_TRUE(
        trace.Contains(std::string("SMF: not a readable Standard MIDI File (") + c.reason + ")\n"))
        << trace.Text();
  }
}

// The limit counts events over the tracks together and is inclusive: two tracks of two notes fail
// at 3 and pass at 4. That they pass at 4 also shows that the end-of-track events are not counted.
TEST(SmfReaderTest, RejectsMoreEventsThanTheLimitOverAllTracks) {
  const Bytes two_notes = Cat({Event(0, NoteOn(60)), Event(1, NoteOn(61)), EndOfTrack(0)});
  const Bytes one_track = SmfBuilder().Header(1, 1, 96).Track(two_notes).bytes();
  const Bytes two_tracks = SmfBuilder().Header(1, 2, 96).Track(two_notes).Track(two_notes).bytes();
  SmfLimits limits;
  limits.max_events = 3;
  EXPECT_TRUE(ReadStandardMidiFile(one_track, nullptr, limits).has_value());
  std::string error;
  EXPECT_FALSE(ReadStandardMidiFile(two_tracks, &error, limits).has_value());
  EXPECT_EQ(error, "more than 3 events");
  limits.max_events = 4;
  EXPECT_TRUE(ReadStandardMidiFile(two_tracks, nullptr, limits).has_value());
}

// A hostile track of a million running-status notes stops at the event limit, not at memory's.
TEST(SmfReaderTest, AHugeTrackIsRejectedAtTheEventLimit) {
  // The first event supplies the status 0x90; after it each note takes 3 bytes, a delta of 0 and
  // two data bytes. Filling to 3,000,000 bytes makes a million notes, ten times the limit.
  Bytes body = Event(0, NoteOn(60));
  body.reserve(3'000'000);
  while (body.size() < 3'000'000) body.insert(body.end(), {0x00, 60, 0});
  SmfLimits limits;
  limits.max_events = 100'000;
  std::string error;
  EXPECT_FALSE(
      ReadStandardMidiFile(SmfBuilder().Header(0, 1, 96).Track(body).bytes(), &error, limits)
          .has_value());
  EXPECT_EQ(error, "more than 100000 events");
}

// Every cut of a valid file reads without a fault (the copy is sized exactly, so the address
// sanitizer sees any read past its end) and yields, per track, a prefix of the whole file's events.
TEST(SmfReaderTest, EveryTruncationReadsAPrefixAndNothingPastTheEnd) {
  // Mixes the forms whose cutting matters: an unknown chunk, deltas of two bytes (0x3FFF is the
  // largest), running status across an F7 escape, tempo, system-exclusive and one-byte messages.
  const Bytes file =
      SmfBuilder()
          .Header(1, 2, 480)
          .Chunk("XTRA", {9, 9, 9})
          .Track(Cat({Tempo(0, 500000), Event(0, {0xFF, 0x03, 4, 'S', 'o', 'n', 'g'}),
                      Event(0, {0xF0, 5, 0x7E, 0x7F, 0x09, 0x01, 0xF7}), Event(0, {0xC0, 5}),
                      Event(0, NoteOn(60)), Event(240, {60, 0}), Event(0, {0xF7, 2, 0x40, 0xF7}),
                      Event(240, {62, 90}), Tempo(100, 300000), Event(0x3FFF, {62, 0}),
                      EndOfTrack(20)}))
          .Track(Cat({Event(0, {0xB1, 7, 100}), Event(480, {0xE1, 0, 64}), Event(1, {0x40, 0x40}),
                      Event(0, {0xD1, 10}), EndOfTrack(0)}))
          .bytes();
  const auto whole = ReadStandardMidiFile(file, nullptr);
  ASSERT_TRUE(whole.has_value());
  // Nine events from track 0 and four from track 1; the name and the end-of-track events are not
  // among them. Checked first, since the cuts are compared against this result.
  ASSERT_EQ(whole->events.size(), 13u);
  // The tracks are compared one by one because the merged list of a cut file need not be a prefix.
  // A cut before track 1 loses its event at tick 0, which stands in the middle of the whole list.
  auto of_track = [](const MidiSequence& s, uint16_t track) {
    std::vector<std::string> out;
    for (const MidiEvent& e : s.events) {
      if (e.track == track) out.push_back(Describe(e));
    }
    return out;
  };
  // Runs up to and including the full size, so the last round reads the uncut file.
  for (size_t size = 0; size <= file.size(); ++size) {
    SCOPED_TRACE(size);
    std::unique_ptr<uint8_t[]> cut(new uint8_t[size == 0 ? 1 : size]);
    std::copy(file.begin(), file.begin() + static_cast<ptrdiff_t>(size), cut.get());
    const auto sequence = ReadStandardMidiFile({cut.get(), size}, nullptr);
    // A cut may leave too little for any sequence, such as an unfinished header or no track at
    // all; a refusal is then a valid outcome.
    if (!sequence) continue;
    EXPECT_LE(sequence->end_tick, whole->end_tick);
    for (uint16_t track = 0; track < 2; ++track) {
      const auto part = of_track(*sequence, track);
      const auto all = of_track(*whole, track);
      // Must stop the test when it fails: std::equal is given just the start of the second range
      // and would read past its end if the cut file had more events.
      ASSERT_LE(part.size(), all.size());
      EXPECT_TRUE(std::equal(part.begin(), part.end(), all.begin()));
    }
    if (size == file.size()) {
      EXPECT_EQ(Describe(*sequence), Describe(*whole));
    }
  }
}

// The names of tracks and instruments: each kind once a track without a channel prefix and once
// under each prefix (the first of them, not empty), a prefix in force until a channel message,
// texts cut to 255 bytes, and the names a damaged track read before its damage.
TEST(SmfReaderTest, KeepsEachTracksFirstNamesUnderEachChannelPrefix) {
  // The length is a variable-length quantity, so the 300-byte name gets two length bytes, 82 2C (2
  // * 128 + 44).
  auto text = [](uint8_t type, const std::string& s) {
    return Event(0, Cat({{0xFF, type}, Vlq(static_cast<uint32_t>(s.size())), Bytes(s.begin(), s.end())}));
  };
  auto prefix = [](uint8_t channel) { return Event(0, {0xFF, 0x20, 0x01, channel}); };
  const std::string long_name(300, 'n');
  // The empty instrument name does not take the place of "Organ". The note-on ends prefix 2, so
  // "Harp" counts as unprefixed and loses to "Organ". Prefix 0x20 is 32, outside channels 0 to 15,
  // and the name after it adds no entry. The 0xF4 damages track 1, whose two earlier names stay.
  const Bytes file =
      SmfBuilder()
          .Header(1, 2, 96)
          .Track(Cat({text(0x03, "Title"), text(0x03, "Again"), text(0x04, ""), text(0x04, "Organ"), prefix(2),
                      text(0x04, "Flute"), text(0x04, "Oboe"), text(0x03, "Upper"), Event(0, NoteOn(60)),
                      text(0x04, "Harp"), prefix(5), text(0x03, "Five"), prefix(0x20), text(0x03, "Ignored"),
                      EndOfTrack(0)}))
          .Track(Cat({text(0x03, "Bass"), text(0x04, long_name), Event(0, {0xF4}), text(0x03, "After")}))
          .bytes();
  std::string error;
  const auto sequence = ReadStandardMidiFile(file, &error);
  ASSERT_TRUE(sequence.has_value()) << error;
  // Flattened to one line per name; a channel of -1 marks a name read under no prefix.
  std::vector<std::string> names;
  for (const MidiTrackName& name : sequence->names) {
    names.push_back("tr" + std::to_string(name.track) + (name.kind == MidiNameKind::kTrack ? " track " : " instrument ") +
                    std::to_string(name.channel) + " " + name.text);
  }
  const std::vector<std::string> expected = {
      "tr0 track -1 Title", "tr0 instrument -1 Organ", "tr0 instrument 2 Flute", "tr0 track 2 Upper",
      "tr0 track 5 Five",   "tr1 track -1 Bass",       "tr1 instrument -1 " + std::string(255, 'n'),
  };
  EXPECT_EQ(names, expected);
  // The sequence's own name here is the unprefixed track name of the first track.
  EXPECT_EQ(sequence->name, "Title");
}

TEST(SmfReaderTest, LoadsAFileFromDisk) {
  // A writable array, because mkdtemp replaces the X characters in place with the name it chose.
  char folder_template[] = "/tmp/tambala-smf-XXXXXX";
  ASSERT_NE(mkdtemp(folder_template), nullptr);
  const std::filesystem::path folder = folder_template;
  const std::string path = (folder / "song.mid").string();
  const Bytes file =
      SmfBuilder().Header(0, 1, 96).Track(Cat({Event(12, NoteOn(60)), EndOfTrack(0)})).bytes();
  ASSERT_TRUE(platform::WriteFileAtomically(path, file));

  std::string error;
  const auto sequence = LoadStandardMidiFile(path, &error);
  ASSERT_TRUE(sequence.has_value()) << error;
  // 12 file ticks at division 96 make 12 * 8 = 96 music ticks.
  EXPECT_EQ(Describe(*sequence), std::vector<std::string>{"96 tr0 90 3C 64"});

  SmfLimits small;
  // The file is 30 bytes long, 14 for the header chunk and 16 for the track, so a limit of 29 is
  // the largest that must refuse it.
  small.max_file_bytes = file.size() - 1;
  EXPECT_FALSE(LoadStandardMidiFile(path, &error, small).has_value());
  EXPECT_EQ(error, path + " is larger than " + std::to_string(file.size() - 1) + " bytes");

  const std::string missing = (folder / "missing.mid").string();
  EXPECT_FALSE(LoadStandardMidiFile(missing, &error).has_value());
  EXPECT_EQ(error, "cannot read " + missing);

  const std::string text = (folder / "text.mid").string();
  ASSERT_TRUE(platform::WriteFileAtomically(text, Bytes{'h', 'e', 'l', 'l', 'o'}));
  EXPECT_FALSE(LoadStandardMidiFile(text, &error).has_value());
  // A file that was read but is not MIDI gives the parser's reason with the path in front, unlike
  // the missing file above, whose message speaks of reading.
  EXPECT_EQ(error, text + ": no MThd header");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tam
