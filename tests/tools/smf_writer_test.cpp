/*
 * Checks Standard MIDI File output byte by byte, from single numbers and events up to whole songs
 * and the command line tool. Expected files are put together from chunks by two helpers and
 * compared whole. For larger songs a small reader turns one track back into absolute ticks and
 * complete messages, so that a test can look at chosen events. Songs are written as text, parsed
 * with ParseComposition and converted with CompositionToSmf. Ticks run at 768 to the quarter note,
 * so a 4/4 bar has 3072.
 */
#include "audio/smf_writer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "audio/composition_smf.h"
#include "platform/byte_io.h"
#include "tools/tool_test_files.h"

namespace tam::tools {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Writes the four-character id, the body length as a big-endian 32-bit number and then the body. A
// body of six bytes gets the length 00 00 00 06. The id must have at least four characters.
Bytes Chunk(const char* id, const Bytes& body) {
  Bytes out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(id[i]));
  const auto n = static_cast<uint32_t>(body.size());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(n >> shift));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

TEST(SmfWriterTest, VariableLengthNumbers) {
  // A number is split into groups of seven bits, highest first, and each byte but the last has its
  // top bit set. 0x80 is therefore 1 and 0 in two groups, written 81 00. The pairs sit on both
  // sides of the points where another byte is needed, and 0x0FFFFFFF is the largest value that
  // fits in four.
  const std::pair<uint32_t, Bytes> cases[] = {
      {0, {0x00}},
      {0x40, {0x40}},
      {0x7F, {0x7F}},
      {0x80, {0x81, 0x00}},
      {0x2000, {0xC0, 0x00}},
      {0x3FFF, {0xFF, 0x7F}},
      {0x4000, {0x81, 0x80, 0x00}},
      {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
      {0x200000, {0x81, 0x80, 0x80, 0x00}},
      {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const auto& [value, bytes] : cases) {
    Bytes out;
    PutVariableLength(out, value);
    EXPECT_EQ(out, bytes) << std::hex << value;
  }
}

TEST(SmfWriterTest, RunningStatusAndMetaEvents) {
  SmfTrack track;
  // Events carry absolute ticks, while the file stores the distance from the event before. A
  // channel message may leave out its status byte when the one before it had the same status.
  track.events = {
      SmfTrackName(0, "ab"),
      SmfChannelMessage(0, 0x90, 60, 100),
      SmfChannelMessage(0, 0x90, 64, 90),     // same status: left out
      SmfChannelMessage(200, 0x80, 60, 64),   // new status
      SmfChannelMessage(200, 0x80, 64, 64),   // running again
      SmfTempo(300, 600000),                  // a meta event breaks running status
      SmfChannelMessage(300, 0x80, 67, 64),   // so the status is written again
      SmfProgramChange(300, 2, 5),
      SmfChannelMessage(250, 0xB2, 7, 100),   // out of order: delta 0
  };
  track.end_tick = 1000;
  SmfTrack empty;  // only End of Track, at its end tick 0
  // The header says format 1, two tracks and 0x0300 = 768 ticks a quarter. In the first track 81
  // 48 is the step of 200 ticks, 64 the step from 200 to 300, and 85 3C the last 700 ticks up to
  // the end at 1000. The event at tick 250 stays in its place in the list and is written with no
  // step back.
  const Bytes expected = Concat({
      Chunk("MThd", {0x00, 0x01, 0x00, 0x02, 0x03, 0x00}),
      Chunk("MTrk", {0x00, 0xFF, 0x03, 0x02, 'a', 'b',
                     0x00, 0x90, 60, 100,
                     0x00, 64, 90,
                     0x81, 0x48, 0x80, 60, 64,
                     0x00, 64, 64,
                     0x64, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0,
                     0x00, 0x80, 67, 64,
                     0x00, 0xC2, 5,
                     0x00, 0xB2, 7, 100,
                     0x85, 0x3C, 0xFF, 0x2F, 0x00}),
      Chunk("MTrk", {0x00, 0xFF, 0x2F, 0x00}),
  });
  EXPECT_EQ(EncodeStandardMidiFile(768, {track, empty}), expected);
}

TEST(SmfWriterTest, TimeSignatureAndTempoMeta) {
  // The denominator is stored as a power of two, so 4 becomes 2 and 8 becomes 3. The last two
  // bytes are the usual 24 clocks a click and eight 32nd notes a quarter.
  EXPECT_EQ(SmfTimeSignature(0, 3, 4).message, (Bytes{0xFF, 0x58, 0x04, 3, 2, 24, 8}));
  EXPECT_EQ(SmfTimeSignature(0, 6, 8).message, (Bytes{0xFF, 0x58, 0x04, 6, 3, 24, 8}));
  // Tempo is stored as microseconds a quarter note in three bytes: 500000 is 07 A1 20. A larger
  // value is held at FF FF FF, since dropping its top byte would give an unrelated tempo.
  EXPECT_EQ(SmfTempo(0, 500000).message, (Bytes{0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}));
  EXPECT_EQ(SmfTempo(0, 0x12345678).message, (Bytes{0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF}))
      << "kept to 24 bits";
}

// Two sections in 3/4, the second one slower: every byte of the file.
TEST(CompositionSmfTest, TinyTuneBytes) {
  // D4 states neither length nor velocity and takes both from C4:4@90, as does the length of the
  // rest.
  auto song = ParseComposition(
      "tempo 120\n"
      "meter 3/4\n"
      "track lead channel=2 program=1 volume=100 pan=0 reverb=40 gate=1\n"
      "pattern p\n C4:4@90 D4 r |\nend\n"
      "section a\n lead p\nend\n"
      "section b\n tempo 90\n lead p\nend\n"
      "play a b\n",
      "tiny.tune");
  ASSERT_TRUE(song) << song.Error();
  auto bytes = CompositionToSmf(*song);
  ASSERT_TRUE(bytes) << bytes.Error();
  // A 3/4 bar is 3 * 768 = 2304 ticks, written 92 00, and a quarter note is 86 00. Notes last
  // their full quarter because gate is 1, so a note-off and the next note-on share a tick, with
  // the note-off first. The final rest puts 768 ticks before the second section's first note and
  // again before the end of the track.
  const Bytes expected = Concat({
      Chunk("MThd", {0x00, 0x01, 0x00, 0x02, 0x03, 0x00}),
      Chunk("MTrk", {0x00, 0xFF, 0x58, 0x04, 3, 2, 24, 8,
                     0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,           // 500000 us
                     0x92, 0x00, 0xFF, 0x51, 0x03, 0x0A, 0x2C, 0x2B,     // tick 2304: 666667 us
                     0x92, 0x00, 0xFF, 0x2F, 0x00}),                     // end at 4608
      Chunk("MTrk", {0x00, 0xFF, 0x03, 0x04, 'l', 'e', 'a', 'd',
                     0x00, 0xB1, 0, 0,      // bank select, coarse
                     0x00, 32, 0,           // and fine, in running status
                     0x00, 0xC1, 0,         // program 1 as printed is 0
                     0x00, 0xB1, 7, 100,
                     0x00, 10, 64,          // pan centre
                     0x00, 91, 40,
                     0x00, 93, 0,
                     0x00, 0x91, 60, 90,
                     0x86, 0x00, 0x81, 60, 64,
                     0x00, 0x91, 62, 90,
                     0x86, 0x00, 0x81, 62, 64,
                     0x86, 0x00, 0x91, 60, 90,   // the second section at 2304
                     0x86, 0x00, 0x81, 60, 64,
                     0x00, 0x91, 62, 90,
                     0x86, 0x00, 0x81, 62, 64,
                     0x86, 0x00, 0xFF, 0x2F, 0x00}),
  });
  EXPECT_EQ(*bytes, expected);
}

// Reads the (tick, message) pairs of one track back from a written file, following running
// status, so that the placement of events can be checked without spelling out every byte.
std::vector<std::pair<uint32_t, Bytes>> TrackEvents(const Bytes& file, int wanted) {
  std::vector<std::pair<uint32_t, Bytes>> out;
  // The header chunk takes 14 bytes: id, length and six bytes of body.
  size_t pos = 14;
  for (int track = 0; pos + 8 <= file.size(); ++track) {
    // The length lies after the four id bytes, highest byte first. It leads from one chunk to the
    // next, so unwanted tracks are skipped without being decoded.
    const uint32_t length = (file[pos + 4] << 24) | (file[pos + 5] << 16) | (file[pos + 6] << 8) | file[pos + 7];
    const size_t end = pos + 8 + length;
    if (track == wanted) {
      size_t p = pos + 8;
      uint32_t tick = 0;
      uint8_t running = 0;
      while (p < end) {
        uint32_t delta = 0;
        // Gathers seven bits a byte until one has its top bit clear. For 81 48 that gives 1 * 128
        // + 72 = 200.
        do delta = (delta << 7) | (file[p] & 0x7F);
        while (file[p++] & 0x80);
        tick += delta;
        Bytes message;
        if (file[p] == 0xFF) {
          // A meta event is FF, a type, a length and the data. The length is read as a single
          // byte, so this reader handles meta data of up to 127 bytes.
          const size_t n = file[p + 2];
          message.assign(file.begin() + static_cast<long>(p), file.begin() + static_cast<long>(p + 3 + n));
          p += 3 + n;
          // A meta event ends running status, so the next channel message has to bring its own
          // status byte.
          running = 0;
        } else {
          if (file[p] & 0x80) running = file[p++];
          // Program change (0xC0) and channel pressure (0xD0) carry one data byte, other channel
          // messages two. The mask 0xE0 drops the bit in which those two differ.
          const size_t n = (running & 0xE0) == 0xC0 ? 1 : 2;
          // The status is put back even where the file left it out, so callers can rely on it
          // being the first byte.
          message.push_back(running);
          message.insert(message.end(), file.begin() + static_cast<long>(p), file.begin() + static_cast<long>(p + n));
          p += n;
        }
        out.push_back({tick, message});
      }
      return out;
    }
    pos = end;
  }
  // A track number beyond the last chunk gives an empty list.
  return out;
}

TEST(CompositionSmfTest, SwingGlidesSharedChannelsAndShortNotes) {
  // Swing at 0.74 stretches the first half of a quarter to 568.32 ticks and squeezes the second
  // into 199.68. The A4 in blip starts at plain tick 384 + 2 * 32 = 448, which is 64 ticks into
  // the second half. It moves to 568.32 + 64 * 0.52 = 601.6, rounded to 602.
  auto song = ParseComposition(
      "tempo 120\n"
      "swing 0.74\n"
      "track a channel=1 program=1 gate=1\n"
      "track d channel=10\n"
      "track e channel=10\n"
      "track b channel=2 program=1 gate=0.05\n"
      "pattern eighths\n C4:8 D4 E4 F4 r:2 |\nend\n"
      "pattern tiny\n r:4 G4:64 r:64 r:32 r:16 r:8 r:2 |\nend\n"
      "pattern blip\n r:8 r:64t r:64t A4:64t r:64t r:64t r:64t r:16 r:4 r:2 |\nend\n"
      "pattern k\n kick:1 |\nend\n"
      "pattern h\n r:2 hat:2 |\nend\n"
      "section s\n a eighths\n d k\n e h\n b blip\nend\n"
      "section t\n tempo 120 60\n a tiny\nend\n"
      "play s t\n",
      "swing.tune");
  ASSERT_TRUE(song) << song.Error();
  auto bytes = CompositionToSmf(*song);
  ASSERT_TRUE(bytes) << bytes.Error();
  // Bytes 8 and 9 hold the format, 10 and 11 the track count with its low byte last. Chunk 0 is
  // the conductor, and the tracks follow in the order of their declaration.
  EXPECT_EQ((*bytes)[11], 5) << "conductor and four tracks";

  auto tempo = TrackEvents(*bytes, 0);
  // The glide over bar 2: 120 at its start is already in force; then 100, 80, 60 a beat apart.
  std::vector<std::pair<uint32_t, uint32_t>> tempos;
  // Messages here are meta events, so m[1] is the type and the three tempo bytes begin at m[3].
  for (const auto& [tick, m] : tempo)
    if (m[1] == 0x51) tempos.push_back({tick, (m[3] << 16) | (m[4] << 8) | m[5]});
  // The glide begins at tick 3072 with the 120 already in force, so no event is written there. The
  // next beat is 3840, where 60000000 / 100 gives 600000.
  EXPECT_EQ(tempos, (std::vector<std::pair<uint32_t, uint32_t>>{
                        {0, 500000}, {3840, 600000}, {4608, 750000}, {5376, 1000000}}));

  // Note-on and note-off ticks of one key in one track.
  auto on_off = [&](int track, uint8_t key) {
    std::vector<std::pair<uint32_t, uint32_t>> notes;
    for (const auto& [tick, m] : TrackEvents(*bytes, track)) {
      // Control changes also have three bytes and may carry the same number in m[1], so the status
      // is tested as well below.
      if (m.size() != 3 || m[1] != key) continue;
      if ((m[0] & 0xF0) == 0x90) notes.push_back({tick, 0});
      // A note-off closes the latest note-on of its key, which is enough as long as notes of one
      // key do not overlap.
      if ((m[0] & 0xF0) == 0x80 && !notes.empty()) notes.back().second = tick;
    }
    return notes;
  };
  // Swung eighths: the second of each pair starts at 0.74 of the quarter (568.32 -> 568).
  EXPECT_EQ(on_off(1, 62), (std::vector<std::pair<uint32_t, uint32_t>>{{568, 768}}));
  // F4 is the off-beat eighth of the second quarter: 768 + 568 = 1336, and it ends with the beat
  // at 1536.
  EXPECT_EQ(on_off(1, 65), (std::vector<std::pair<uint32_t, uint32_t>>{{1336, 1536}}));
  // A 64th note on the beat: 48 ticks, stretched by swing to 71.
  EXPECT_EQ(on_off(1, 67), (std::vector<std::pair<uint32_t, uint32_t>>{{3840, 3911}}));
  // One tick long in the squeezed half of a pair: both ends round to 602; it keeps a tick.
  EXPECT_EQ(on_off(4, 69), (std::vector<std::pair<uint32_t, uint32_t>>{{602, 603}}));

  // Two tracks on the drum channel keep their own notes and each get the channel's set-up.
  auto kick = TrackEvents(*bytes, 2);
  auto hat = TrackEvents(*bytes, 3);
  // Compares the status with its channel and the first data byte; the tick and the second data
  // byte do not matter.
  auto has = [](const auto& events, uint8_t status, uint8_t data1) {
    for (const auto& [tick, m] : events)
      if (m[0] == status && m[1] == data1) return true;
    return false;
  };
  // 0x99 is a note-on for channel 10, as channels are stored from 0. Kick is key 36 and hat key
  // 42, so a mix-up between the two tracks would show in one of these four checks.
  EXPECT_TRUE(has(kick, 0x99, 36));
  EXPECT_FALSE(has(kick, 0x99, 42));
  EXPECT_TRUE(has(hat, 0x99, 42));
  EXPECT_FALSE(has(hat, 0x99, 36));
  EXPECT_TRUE(has(hat, 0xB9, 7)) << "volume on the second drum track too";
  EXPECT_FALSE(has(hat, 0xC9, 0)) << "no program change on the drum channel";
  // Every track ends at the end of the song.
  EXPECT_EQ(kick.back().first, 6144u);
  // The kick plays in the first section alone, yet its track runs on through both bars to 2 * 3072
  // = 6144.
  EXPECT_EQ(kick.back().second, (Bytes{0xFF, 0x2F, 0x00}));
}

TEST(CompositionSmfTest, ATempoAtTheStartReplacesTheHeadingTempo) {
  auto song = ParseComposition(
      "tempo 120\ntrack t channel=1 program=1\npattern p\n C4:1 |\nend\n"
      "section s\n tempo 90\n t p\nend\nplay s\n",
      "start.tune");
  ASSERT_TRUE(song) << song.Error();
  auto bytes = CompositionToSmf(*song);
  ASSERT_TRUE(bytes);
  std::vector<std::pair<uint32_t, Bytes>> tempos;
  for (const auto& [tick, m] : TrackEvents(*bytes, 0))
    if (m[1] == 0x51) tempos.push_back({tick, m});
  // The heading's 120 and the section's 90 both apply at tick 0. One event may remain, and it must
  // be the section's: 60000000 / 90 rounds to 666667, or 0A 2C 2B.
  ASSERT_EQ(tempos.size(), 1u);
  EXPECT_EQ(tempos[0].first, 0u);
  EXPECT_EQ(tempos[0].second, (Bytes{0xFF, 0x51, 0x03, 0x0A, 0x2C, 0x2B}));
}

TEST(CompositionSmfTest, KeysMovedOutOfRangeFail) {
  // C4 is key 60, so C9 is 120, and 48 semitones up make 168, beyond the MIDI limit of 127. The
  // text itself is valid, so parsing succeeds and the conversion is what fails.
  auto song = ParseComposition(
      "track t channel=1 program=1 transpose=48\npattern p\n C9:1 |\nend\nsection s\n t p\nend\nplay s\n",
      "high.tune");
  ASSERT_TRUE(song);
  EXPECT_FALSE(CompositionToSmf(*song));
}

// The command-line tool: exit codes and what lands on disk.
TEST(MidigenTest, WritesFilesAndRefusesBadInput) {
  const std::string tool = std::string(TAMBALA_BINARY_DIR) + "/tools/midigen";
  if (!std::filesystem::exists(tool)) GTEST_SKIP() << "midigen is not built";
  testing::TempDir dir;
  auto write = [&](const std::string& name, const std::string& text) {
    return dir.Write(name, Bytes(text.begin(), text.end()));
  };
  const std::string good = write("good.tune",
                                 "track t channel=1 program=1\npattern p\n C4:1 |\nend\n"
                                 "section s\n t p\nend\nplay s\n");
  // This song declares a track but has no section and no play line.
  const std::string bad = write("bad.tune", "track t channel=1\n");
  auto run = [](const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    // An end by signal gives -1, which none of the expected codes equals.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const std::string out = dir.Path("good.mid");
  EXPECT_EQ(run(tool + " --out " + out + " " + good), 0);
  auto bytes = platform::ReadWholeFile(out);
  ASSERT_TRUE(bytes);
  // The same text as good.tune is converted in this process, so the tool's file can be compared in
  // full without a list of bytes.
  auto song = ParseComposition(
      "track t channel=1 program=1\npattern p\n C4:1 |\nend\nsection s\n t p\nend\nplay s\n", "good.tune");
  EXPECT_EQ(*bytes, *CompositionToSmf(*song)) << "the tool writes what the library makes";

  const std::string refused = dir.Path("refused.mid");
  EXPECT_EQ(run(tool + " --out " + refused + " " + bad), 2);
  EXPECT_EQ(run(tool + " --out " + refused + " " + dir.Path("missing.tune")), 2);
  EXPECT_FALSE(std::filesystem::exists(refused)) << "nothing is written on bad input";
  EXPECT_EQ(run(tool + " " + good), 2) << "no --out";
  // The input is valid here, so the unknown option alone must cause the refusal.
  EXPECT_EQ(run(tool + " --bogus --out " + refused + " " + good), 2);
  EXPECT_EQ(run(tool), 2);
  EXPECT_EQ(run(tool + " --help"), 0);
}

}  // namespace
}  // namespace tam::tools
