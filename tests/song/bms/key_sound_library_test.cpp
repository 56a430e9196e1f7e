/*
 * Writes small charts into a temporary folder, has KeySoundLibrary read them and compares its
 * answers with values worked out by hand. Open gives the full timeline of events, tempo map,
 * measure starts and key sounds, while ReadHeader gives the texts and flags without events. Most
 * timing, channel and branch tests go through OpenEvents, which turns the library's own sound
 * numbers back into #WAV numbers so that expectations can be read off the chart. Ticks are 768 to
 * a quarter note, so a measure of plain length lasts 3072.
 */
#include "song/bms/key_sound_library.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "song/bms/bms_channels.h"

namespace tam {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test for charts and key sound files.
class ChartFolder {
 public:
  // mkdtemp writes the folder's final name over the X's, so it needs a writable buffer; dir_ then
  // keeps its own copy of the result.
  ChartFolder() {
    std::string pattern = (fs::temp_directory_path() / "bms_test_XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  // The folder goes with the object, so a path returned by Write or Path is good for opening just
  // as long as the ChartFolder lives.
  ~ChartFolder() { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const fs::path path = fs::path(dir_) / name;
    // Lets a case name a file in a sub-folder, such as "Sounds/Kick.wav".
    fs::create_directories(path.parent_path());
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before a
    // library opens the path. Binary mode keeps line ends and Shift_JIS bytes as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::string Path(const std::string& name) const { return (fs::path(dir_) / name).string(); }

 private:
  std::string dir_;
};

using Event = std::tuple<int, int, int>;  // tick, channel, value

// Keeps the library's own order without sorting, so comparing the result also checks how events on
// the same tick are ordered.
std::vector<Event> Events(const KeySoundLibrary& library) {
  std::vector<Event> out;
  for (int i = 0; i < library.EventCount(); ++i) {
    out.emplace_back(library.EventTime(i), library.EventChannel(i), library.EventValue(i));
  }
  return out;
}

// Opens a chart body and answers its events, with each key sound as its #WAV number (the
// library numbers the sounds it uses 1, 2, ...).
std::vector<Event> OpenEvents(const std::string& body, uint32_t seed = 1) {
  ChartFolder folder;
  KeySoundLibrary library;
  // The seed is set before Reset and Open, so it has to survive Reset; the branch test with 60
  // seeds depends on that.
  library.SeedRandom(seed);
  library.Reset();
  // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and this
  // function returns a vector.
  EXPECT_EQ(library.Open(folder.Write("c.bms", body)), 0);
  std::vector<Event> events = Events(library);
  for (auto& [tick, channel, value] : events) {
    // A tempo event carries its tempo as the value, not a sound number, so it is left as it is.
    // For a note, a chart that uses only #WAV03 gives library number 1, and definition turns that
    // back into 3.
    if (channel != bms::kTempoChannel && value > 0) value = library.KeySounds()[value].definition;
  }
  return events;
}

// Makes the bytes a chart in another encoding would hold, from the UTF-8 text of this source.
std::string Encode(const std::string& utf8, const char* to) {
  iconv_t cd = iconv_open(to, "UTF-8");
  // Four output bytes for each input byte leave ample room. iconv moves the output pointer on and
  // counts o_left down, so the resize at the end cuts the string to the bytes written.
  std::string out(utf8.size() * 4, '\0');
  // iconv takes a non-const pointer to its input though it does not change the bytes.
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* o = out.data();
  size_t o_left = out.size();
  iconv(cd, &in, &in_left, &o, &o_left);
  iconv_close(cd);
  out.resize(out.size() - o_left);
  return out;
}

// Measure positions, lengths, tempo changes of both kinds and stops, to ticks.
struct TimingCase {
  const char* name;
  std::string body;
  std::vector<Event> expected;
};

// The tests that use these definitions put no such files on disk: a key sound without its file
// still gets a number and its notes still make events.
const std::string kWavs = "#WAV01 a.wav\n#WAV02 b.wav\n#WAV03 c.wav\n";

TEST(KeySoundLibraryTiming, MeasuresTempoAndStopsGiveTicks) {
  // Slots divide the measure's length. In "01020300" each of four takes 768 ticks, so measure 1
  // gives 3072, 3840 and 4608. In sevenths, slot 1 falls at 3072 / 7 = 438.86 and becomes 439. For
  // the exact half, a measure of 1536 ticks has 1024 slots, so slot 1 falls at 1.5 and becomes 2.
  // A #BPMxx of 0 makes no event, and 65535.9999 stays 65535 in the event instead of rounding up
  // to 65536.
  const std::vector<TimingCase> cases = {
      {"quarters of measure 1", kWavs + "#00101:01020300\n",
       {{3072, 1, 1}, {3840, 1, 2}, {4608, 1, 3}}},
      {"short and long measures move later ones", kWavs + "#00002:0.75\n#00102:1.5\n"
                                                          "#00101:0101\n#00201:01\n",
       {{2304, 1, 1}, {4608, 1, 1}, {6912, 1, 1}}},
      {"sevenths round to the nearest tick", kWavs + "#00001:00010001000000\n",
       {{439, 1, 1}, {1317, 1, 1}}},
      {"exact halves round up", kWavs + "#00002:0.5\n#00001:0001" + std::string(2044, '0') + "\n",
       {{2, 1, 1}}},
      {"measure length digits past the sixth round", kWavs + "#00002:0.3333334\n#00101:01\n",
       {{1024, 1, 1}}},
      {"hexadecimal tempo on channel 03", "#00003:0078FF\n",
       {{1024, 3, 120}, {2048, 3, 255}}},
      {"#BPMxx on channel 08, rounded halves up",
       "#BPM01 120.5\n#BPM02 99.4\n#BPM03 0\n#00008:010203\n",
       {{0, 3, 121}, {1024, 3, 99}}},
      {"a stop adds no ticks and makes no event: the clock stands in it", kWavs + "#STOP01 48\n"
                                                                 "#00109:0001\n#00101:010203\n"
                                                                 "#00201:01\n",
       {{3072, 1, 1}, {4096, 1, 2}, {5120, 1, 3}, {6144, 1, 1}}},
      {"tempo past 255 and fractions on channel 08 are rounded in the event",
       "#BPM01 40000\n#BPM02 65535.9999\n#BPM03 174.5\n#00008:010203\n",
       {{0, 3, 40000}, {1024, 3, 65535}, {2048, 3, 175}}},
      {"later objects replace earlier ones on key channels, not on 01",
       kWavs + "#00011:01\n#00011:02\n#00001:01\n#00001:02\n",
       {{0, 11, 2}, {0, 1, 1}, {0, 1, 2}}},
  };
  for (const TimingCase& c : cases) {
    EXPECT_EQ(OpenEvents(c.body), c.expected) << c.name;
  }
}

// The list has one entry more than the chart has measures, the last being the end of the final
// one.
TEST(KeySoundLibraryTiming, MeasuresBeginByTheChartsLengthsUpToTheEndOfItsLastMeasure) {
  ChartFolder folder;
  KeySoundLibrary library;
  EXPECT_TRUE(library.MeasureStarts().empty());
  ASSERT_EQ(library.Open(folder.Write("c.bms", kWavs + "#00002:0.75\n#00202:1.5\n#00101:01\n#00311:01\n")), 0);
  // Measure 0 lasts 0.75 * 3072 = 2304 ticks, measure 1 the plain 3072, measure 2 1.5 * 3072 =
  // 4608 and measure 3 again 3072, which sums up to 0, 2304, 5376, 9984 and 13056.
  EXPECT_EQ(library.MeasureStarts(), (std::vector<int64_t>{0, 2304, 5376, 9984, 13056}));
  library.Reset();
  EXPECT_TRUE(library.MeasureStarts().empty());
}

TEST(KeySoundLibraryCalls, UnmarkingFromAnEventLeavesTheEarlierOnesJudged) {
  ChartFolder folder;
  KeySoundLibrary library;
  ASSERT_EQ(library.Open(folder.Write("c.bms", kWavs + "#00111:01010101\n")), 0);
  ASSERT_EQ(library.EventCount(), 4);
  // All four are marked first, so the zeros below can come from UnmarkFrom alone. The index given
  // is itself unmarked: 2 clears events 2 and 3.
  for (int i = 0; i < 4; ++i) library.MarkEvent(i);
  library.UnmarkFrom(2);
  EXPECT_EQ(std::vector<int>({library.EventJudged(0), library.EventJudged(1), library.EventJudged(2), library.EventJudged(3)}),
            (std::vector<int>{1, 1, 0, 0}));
  // A negative index counts as the beginning, so event 0 loses its mark too.
  library.UnmarkFrom(-4);
  EXPECT_EQ(library.EventJudged(0), 0);
  library.UnmarkFrom(99);  // nothing past the end
}

TEST(KeySoundLibraryTiming, StopsMoveLongNoteEndsAndLaterPlacesInTimeNotInTicks) {
  // Stops of a quarter (48, 0.5 s at 120) and a half (96, 1 s) at 0 and 1/2 of measure 0; a long
  // note from 1/3 to measure 1 and a note at 2/3.
  const std::string body = kWavs + "#BPM 120\n#STOP01 48\n#STOP02 96\n#00009:0102\n#00051:000100\n"
                           "#00001:000001\n#00151:01\n";
  // The stops leave the ticks alone: slot 1 of 3 is 1024 and slot 2 is 2048, as without them. The
  // long note shows up as one event at its head, and its end is asked for separately.
  EXPECT_EQ(OpenEvents(body), (std::vector<Event>{{1024, 11, 1}, {2048, 1, 1}}));
  ChartFolder folder;
  KeySoundLibrary library;
  ASSERT_EQ(library.Open(folder.Write("s.bms", body)), 0);
  // The closing mark is the first slot of measure 1, at 3072.
  EXPECT_EQ(library.EventEndTime(0), 3072);
  const TempoMap& tempo = library.Tempos();
  // Microseconds per tick at 120 BPM: a quarter lasts 500000 and has 768 ticks, so about 651.
  const double tick = 60e6 / (120 * 768);
  // Tick 1024 lies behind the stop at 0 but before the one at 1536, so only the first half second
  // is added.
  EXPECT_NEAR(tempo.MicrosAt(1024), 0.5e6 + 1024 * tick, 1e-3);
  // Both stops are past by now: 0.5 s and 1 s.
  EXPECT_NEAR(tempo.MicrosAt(2048), 1.5e6 + 2048 * tick, 1e-3);
  EXPECT_NEAR(tempo.MicrosAt(3072), 1.5e6 + 3072 * tick, 1e-3) << "the long note's end";
}

// When each place is due, from the chart's tempo map: exact and extended tempos of every kind,
// stops in 192nds of a whole note at the tempo of their place, whatever the measure length.
TEST(KeySoundLibraryTiming, TheTempoMapGivesEachTickItsMoment) {
  // Playing time in microseconds of a run of ticks at one tempo. A stop's length is put in as
  // ticks as well, 16 for each 192nd of a whole note.
  const auto at = [](double ticks, double bpm) { return ticks * 60e6 / (bpm * 768); };
  // Each sum adds the stretches up to the tick, each at its own tempo. With tempo and stop
  // together at 1536, the stop of 192 lasts 192 * 16 = 3072 ticks at the new 150 (hexadecimal 96),
  // so tick 3072 is due after 1536 ticks at 120, then 3072 and 1536 at 150. A stop of 0.03125 is
  // half a tick and must not be rounded away. Unlike the rounded events, the map uses 65535.9999
  // as written.
  const struct {
    const char* name;
    std::string body;
    std::vector<std::pair<int, double>> due;  // tick, microseconds from the chart's zero
  } cases[] = {
      {"a fractional #BPM", "#BPM 174.5\n", {{30720, at(30720, 174.5)}}},
      {"#BPMxx of 40000 and 65535.9999 on channel 08, exactly",
       "#BPM 120\n#BPM01 40000\n#BPM02 65535.9999\n#00108:0102\n",
       {{3072, at(3072, 120)}, {4608, at(3072, 120) + at(1536, 40000)},
        {6144, at(3072, 120) + at(1536, 40000) + at(1536, 65535.9999)}}},
      {"channel 03's hexadecimal tempo", "#BPM 120\n#00103:F0\n", {{6144, at(3072, 120) + at(3072, 240)}}},
      {"a stop at its own tick is due as it begins; after it, later by its length",
       "#BPM 120\n#STOP01 48\n#00109:0001\n",
       {{4608, at(4608, 120)}, {4609, at(4609, 120) + at(768, 120)}}},
      {"a stop is not scaled by the measure length", "#BPM 120\n#STOP01 96\n#00002:0.5\n#00009:01\n",
       {{1536, at(1536, 120) + at(1536, 120)}}},
      {"tempo and stop at one place: the stop lasts at the new tempo",
       "#BPM 120\n#STOP01 192\n#00009:0001\n#00003:0096\n",
       {{1536, at(1536, 120)}, {3072, at(1536, 120) + at(3072, 150) + at(1536, 150)}}},
      {"a fractional stop lasts exactly", "#BPM 120\n#STOP01 0.03125\n#00009:01\n", {{1, at(0.5, 120) + at(1, 120)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChartFolder folder;
    KeySoundLibrary library;
    ASSERT_EQ(library.Open(folder.Write("t.bms", c.body)), 0);
    for (const auto& [tick, micros] : c.due) {
      EXPECT_NEAR(library.Tempos().MicrosAt(tick), micros, 1e-3) << "tick " << tick;
      // The way back must give the same tick, also at 4608, where the clock is about to stand in a
      // stop: the moment the stop begins belongs to the tick that holds it.
      EXPECT_NEAR(library.Tempos().TickAt(micros), tick, 1e-6) << "tick " << tick;
    }
  }
}

TEST(KeySoundLibraryChannels, ChartKeysLandOnLanesLeftToRight) {
  // The Be-Music Script stage's lanes of library channels 11..16.
  const std::map<int, int> lane_of = {{11, 1}, {12, 0}, {13, 3}, {14, 5}, {15, 4}, {16, 2}};
  // The chart's turntable, then keys 1 to 5.
  const std::vector<const char*> left_to_right = {"16", "11", "12", "13", "14", "15"};
  // One chart per key, so its single event shows where that key lands.
  for (size_t lane = 0; lane < left_to_right.size(); ++lane) {
    const auto events =
        OpenEvents(std::string("#WAV01 a.wav\n#000") + left_to_right[lane] + ":01\n");
    ASSERT_EQ(events.size(), 1u);
    // The library's channel can differ from the chart's. Going by the lanes above, chart key 16
    // must come out as 12, 12 as 16, 14 as 15 and 15 as 14, while 11 and 13 keep their numbers.
    const int channel = std::get<1>(events[0]);
    // Checked before the lookup, because at() throws for a channel without a lane.
    ASSERT_TRUE(lane_of.count(channel)) << left_to_right[lane];
    EXPECT_EQ(lane_of.at(channel), static_cast<int>(lane)) << left_to_right[lane];
  }
}

TEST(KeySoundLibraryChannels, KeysWithoutLaneStayAsBackgroundSounds) {
  // The pedal, player two and a player-two long note keep sounding.
  for (const char* channel : {"17", "21", "26", "29"}) {
    // Two objects, at 0 and at half the measure (1536). Both must arrive on channel 1, so that
    // neither is dropped or taken for the end of the other.
    const auto events = OpenEvents(std::string("#WAV01 a.wav\n#000") + channel + ":0101\n");
    EXPECT_EQ(events, (std::vector<Event>{{0, 1, 1}, {1536, 1, 1}})) << channel;
  }
  // Invisible notes, mines and pictures make no event.
  for (const char* channel : {"31", "D1", "04", "07"}) {
    EXPECT_TRUE(OpenEvents(std::string("#WAV01 a.wav\n#000") + channel + ":01\n").empty())
        << channel;
  }
}

// Keys 6 and 7 (18, 19, and their long notes 58, 59) keep their numbers and make the chart a
// seven-key chart; without them it is played with five keys and the turntable.
TEST(KeySoundLibraryChannels, KeysSixAndSevenMakeASevenKeyChart) {
  struct KeysCase {
    const char* name;
    std::string body;
    std::vector<Event> events;  // with each key sound as its #WAV number
    bms::ChartKeys keys;
  };
  // Keys is decided by the notes that result, not by the channels written: an #LNOBJ mark on 19
  // without a head makes no note, so the chart stays at five keys. Player two's 28 and 69 become
  // background sounds and do not count either. The pair on 69 gives one event, at its head.
  const std::vector<KeysCase> cases = {
      {"five keys and the turntable", kWavs + "#00011:01\n#00016:02\n#00017:03\n",
       {{0, 11, 1}, {0, 12, 2}, {0, 1, 3}}, bms::ChartKeys::kFive},
      {"key 6", kWavs + "#00011:01\n#00018:02\n", {{0, 11, 1}, {0, 18, 2}}, bms::ChartKeys::kSeven},
      {"key 7", kWavs + "#00019:0300\n", {{0, 19, 3}}, bms::ChartKeys::kSeven},
      {"a long note on key 6", kWavs + "#00058:0101\n#00016:02\n", {{0, 18, 1}, {0, 12, 2}},
       bms::ChartKeys::kSeven},
      {"a long note on key 7 closed by #LNOBJ", kWavs + "#LNOBJ 03\n#00019:0103\n", {{0, 19, 1}},
       bms::ChartKeys::kSeven},
      {"only an #LNOBJ mark on key 7", kWavs + "#LNOBJ 03\n#00011:01\n#00019:03\n", {{0, 11, 1}},
       bms::ChartKeys::kFive},
      {"keys 6 and 7 of player two", kWavs + "#00011:01\n#00028:02\n#00069:0303\n",
       {{0, 11, 1}, {0, 1, 2}, {0, 1, 3}}, bms::ChartKeys::kFive},
  };
  for (const KeysCase& c : cases) {
    ChartFolder folder;
    KeySoundLibrary library;
    ASSERT_EQ(library.Open(folder.Write("k.bms", c.body)), 0) << c.name;
    EXPECT_EQ(library.Keys(), c.keys) << c.name;
    EXPECT_EQ(OpenEvents(c.body), c.events) << c.name;
    // The same library is reset after a seven-key chart, so a value left over would show here.
    library.Reset();
    EXPECT_EQ(library.Keys(), bms::ChartKeys::kFive) << "a reset forgets the keys";
  }
}

TEST(KeySoundLibraryLongNotes, BothNotationsGiveTheSameHeadsAndEnds) {
  // Both texts describe a note from 0 to 1536, one from 3072 to 4608 and a plain note at 3072.
  // With #LNOBJ the end is a ZZ on the key's own channel, at slot 2 of 4 (2 * 768 = 1536); with
  // channel 51 the objects pair up, first as head and second as end. Chart channel 12 comes out as
  // 16.
  const std::string lnobj = kWavs + "#LNOBJ ZZ\n#00011:0100ZZ00\n#00111:02ZZ\n#00112:03\n";
  const std::string pairs = kWavs + "#00051:01000100\n#00151:0202\n#00112:03\n";
  for (const std::string& body : {lnobj, pairs}) {
    ChartFolder folder;
    KeySoundLibrary library;
    ASSERT_EQ(library.Open(folder.Write("ln.bms", body)), 0);
    ASSERT_EQ(Events(library), (std::vector<Event>{{0, 11, 1}, {3072, 11, 2}, {3072, 16, 3}}))
        << body;
    // End times are asked by event index, so they rest on the order checked just above.
    EXPECT_EQ(library.EventEndTime(0), 1536);
    EXPECT_EQ(library.EventEndTime(1), 4608);
    EXPECT_EQ(library.EventEndTime(2), 3072);  // a plain note
  }
}

TEST(KeySoundLibraryLongNotes, UnfinishedOrStrayMarksDoNotLoseNotes) {
  // A long note without its end stays a note; an #LNOBJ mark without a head makes nothing.
  EXPECT_EQ(OpenEvents(kWavs + "#00051:01\n"), (std::vector<Event>{{0, 11, 1}}));
  // The 03 in slot 0 has no note before it to close and vanishes; the 01 at half the measure stays
  // a plain note instead of being taken as its partner.
  EXPECT_EQ(OpenEvents(kWavs + "#LNOBJ 03\n#00011:0301\n"), (std::vector<Event>{{1536, 11, 1}}));
}

struct RandomCase {
  const char* name;
  std::string body;
  std::vector<Event> expected;
};

// #SETRANDOM fixes the number, so these cases do not depend on the seed that OpenEvents sets.
TEST(KeySoundLibraryRandom, BranchesFollowTheChosenNumber) {
  const std::string three_way = "#IF 1\n#00001:01\n#ELSEIF 2\n#00001:02\n#ELSE\n#00001:03\n#ENDIF\n";
  // In the nested case the outer number is 2 and the inner one 1. The inner #IF 1 is taken and the
  // inner #IF 2 skipped; once the outer block has closed, the last #IF 2 must be compared with the
  // outer 2 again, which gives sound 3 at tick 3072. In the skipped branch, the inner #IF 1
  // matches the number 1 and must still read nothing.
  const std::vector<RandomCase> cases = {
      {"set 1", kWavs + "#SETRANDOM 1\n" + three_way, {{0, 1, 1}}},
      {"set 2", kWavs + "#SETRANDOM 2\n" + three_way, {{0, 1, 2}}},
      {"else", kWavs + "#SETRANDOM 7\n" + three_way, {{0, 1, 3}}},
      {"nested blocks choose inside the taken branch",
       kWavs + "#SETRANDOM 2\n#IF 2\n#SETRANDOM 1\n#IF 1\n#00001:01\n#ENDIF\n#IF 2\n#00001:02\n"
               "#ENDIF\n#ENDIF\n#IF 2\n#00101:03\n#ENDIF\n",
       {{0, 1, 1}, {3072, 1, 3}}},
      {"an inner block of a skipped branch reads nothing",
       kWavs + "#SETRANDOM 1\n#IF 2\n#IF 1\n#00001:01\n#ENDIF\n#ELSE\n#00001:02\n#ENDIF\n",
       {{0, 1, 2}}},
      {"a #RANDOM without #ENDIF still reads its branch",
       kWavs + "#SETRANDOM 2\n#IF 2\n#00001:02\n", {{0, 1, 2}}},
      {"#ENDIF without #IF is ignored", kWavs + "#ENDIF\n#00001:01\n", {{0, 1, 1}}},
  };
  for (const RandomCase& c : cases) EXPECT_EQ(OpenEvents(c.body), c.expected) << c.name;
}

TEST(KeySoundLibraryRandom, SeedChoosesTheBranchRepeatably) {
  // Three separate blocks look at the same draw, so exactly one of them gives an event.
  const std::string body =
      kWavs + "#RANDOM 3\n#IF 1\n#00001:01\n#ENDIF\n#IF 2\n#00001:02\n#ENDIF\n#IF 3\n#00001:03\n"
              "#ENDIF\n#ENDRANDOM\n";
  std::map<int, int> chosen;
  for (uint32_t seed = 0; seed < 60; ++seed) {
    const auto events = OpenEvents(body, seed);
    ASSERT_EQ(events.size(), 1u);
    // A second library with the same seed must draw the same number.
    EXPECT_EQ(OpenEvents(body, seed), events) << "seed " << seed;
    // Counted by #WAV number, which here equals the branch taken.
    ++chosen[std::get<2>(events[0])];
  }
  // 60 draws of 1..3: every branch comes up.
  EXPECT_EQ(chosen.size(), 3u);
}

struct EncodingCase {
  const char* name;
  std::string title_bytes;
  std::string expected_title;
  const char* expected_encoding;
};

TEST(KeySoundLibraryText, TitlesComeOutInUtf8) {
  const std::string japanese = "さくらの歌";
  const std::string korean = "안녕하세요 여러분";
  // Each title goes into the chart as raw bytes, comes back as UTF-8, and the encoding found is
  // reported by name. Text made with code page 932 is reported as SHIFT_JIS and text made with 949
  // as EUC-KR.
  const std::vector<EncodingCase> cases = {
      {"ascii", "Plain", "Plain", "ASCII"},
      {"utf-8", japanese, japanese, "UTF-8"},
      {"shift_jis kana and kanji", Encode(japanese, "CP932"), japanese, "SHIFT_JIS"},
      // Kana in Shift_JIS are valid extended Hangul in code page 949; they must stay Japanese.
      {"shift_jis kana only", Encode("ひらがなカタカナ", "CP932"), "ひらがなカタカナ", "SHIFT_JIS"},
      {"shift_jis kanji only", Encode("東京音楽", "CP932"), "東京音楽", "SHIFT_JIS"},
      {"euc-kr", Encode(korean, "CP949"), korean, "EUC-KR"},
  };
  for (const EncodingCase& c : cases) {
    ChartFolder folder;
    KeySoundLibrary library;
    // The line ends in a carriage return and a line feed, and neither may end up in the title.
    ASSERT_EQ(library.ReadHeader(folder.Write("t.bms", "#TITLE " + c.title_bytes + "\r\n")), 0);
    EXPECT_EQ(library.Title(), c.expected_title) << c.name;
    EXPECT_EQ(library.Encoding(), c.expected_encoding) << c.name;
  }
}

TEST(KeySoundLibraryText, ByteOrderMarkAndOneEncodingForTheWholeFile) {
  ChartFolder folder;
  KeySoundLibrary library;
  // A byte-order mark before the first command; the artist in Shift_JIS decides the file,
  // so the genre's bytes are read the same way.
  const std::string body = "\xEF\xBB\xBF#TITLE " + std::string("歌") + "\n";
  // The mark's three bytes stand before the #, and the command must be recognised all the same.
  ASSERT_EQ(library.ReadHeader(folder.Write("bom.bms", body)), 0);
  EXPECT_EQ(library.Title(), "歌");
  EXPECT_EQ(library.Encoding(), "UTF-8");

  const std::string mixed = "#GENRE " + Encode("ロック", "CP932") + "\n#ARTIST " +
                            Encode("山田太郎です", "CP932") + "\n";
  // The same library reads on without a Reset, so the UTF-8 found for the chart before must not
  // carry over to this one.
  ASSERT_EQ(library.ReadHeader(folder.Write("sjis.bms", mixed)), 0);
  EXPECT_EQ(library.Genre(), "ロック");
  EXPECT_EQ(library.Artist(), "山田太郎です");
}

struct LookupCase {
  const char* name;
  // Written with their exact case, since the lookup has to answer with the name as it is on disk.
  std::vector<std::string> files;  // on disk, below the chart's folder
  std::string wav_name;            // as the chart writes it
  std::string expected;            // the file found (relative), empty: missing
  bms::SoundKind kind;
};

TEST(KeySoundLibraryFiles, KeySoundsAreFoundWithoutCaseAndWithOtherKinds) {
  using bms::SoundKind;
  // The chart's own spelling comes first: with both kinds present the .wav wins although the .ogg
  // was written earlier. A backslash separates folders as a slash does. A name that leads out of
  // the chart's folder, by ".." or as an absolute path, counts as missing even though a kick.wav
  // lies in the folder itself.
  const std::vector<LookupCase> cases = {
      {"exact", {"kick.wav"}, "kick.wav", "kick.wav", SoundKind::kWav},
      {"other case", {"KICK.Wav"}, "kick.wav", "KICK.Wav", SoundKind::kWav},
      {"ogg for a missing wav", {"kick.ogg"}, "kick.wav", "kick.ogg", SoundKind::kOgg},
      {"flac for a missing wav, other case", {"Kick.FLAC"}, "kick.wav", "Kick.FLAC",
       SoundKind::kFlac},
      {"wav preferred over ogg", {"kick.ogg", "kick.wav"}, "kick.wav", "kick.wav",
       SoundKind::kWav},
      {"sub-folder with backslash", {"Sounds/Kick.wav"}, "sounds\\kick.wav", "Sounds/Kick.wav",
       SoundKind::kWav},
      {"missing", {"snare.wav"}, "kick.wav", "", SoundKind::kMissing},
      {"outside the folder", {"kick.wav"}, "../kick.wav", "", SoundKind::kMissing},
      {"absolute", {"kick.wav"}, "/etc/passwd", "", SoundKind::kMissing},
  };
  for (const LookupCase& c : cases) {
    ChartFolder folder;
    // The same four bytes go into .wav, .ogg and .flac files, so the kind expected below comes
    // from the file's name and not from its content.
    for (const std::string& file : c.files) folder.Write(file, "RIFF");
    KeySoundLibrary library;
    const std::string chart = folder.Write("c.bms", "#WAV01 " + c.wav_name + "\n#00011:01\n");
    ASSERT_EQ(library.Open(chart), 0) << c.name;
    // The sound has number 1 even when its file is missing; the missing file shows in the kind and
    // in an empty path.
    ASSERT_EQ(library.KeySoundUsed(1), 1) << c.name;
    EXPECT_EQ(library.KeySounds()[1].found.kind, c.kind) << c.name;
    EXPECT_EQ(library.KeySoundPath(1), c.expected.empty() ? "" : folder.Path(c.expected))
        << c.name;
    EXPECT_EQ(library.IsWAV(), c.expected.empty() ? 0 : 1) << c.name;
    library.Reset();
    // The header read has to find the same file as Open did, so IsWAV is asked once more after a
    // Reset.
    ASSERT_EQ(library.ReadHeader(chart), 0);
    EXPECT_EQ(library.IsWAV(), c.expected.empty() ? 0 : 1) << c.name;
  }
}

// The song list reads only the header, the play screen the whole chart: both say the same about
// key sounds, which count only when an object of the chart plays them.
TEST(KeySoundLibraryFiles, TheHeaderReadAndTheOpenAgreeWhichKeySoundsArePlayed) {
  // One played sound with an existing file is enough for 1: in "00010A0000000000" 01 is gone but
  // 0A is there. Numbers on channels 03 and 08 are tempos and do not play #WAV01, and the #LNOBJ
  // object just ends a note, so its own sound does not count. #RANDOM 1 can draw nothing but 1,
  // which makes its branch certain for any seed.
  const struct {
    const char* what;
    std::string body;  // k.wav exists, gone.wav does not
    int is_wav;
  } cases[] = {
      {"a note's sound", "#WAV01 k.wav\n#00111:01\n", 1},
      {"a second player's note", "#WAV01 k.wav\n#00121:01\n", 1},
      {"a background sound", "#WAV01 k.wav\n#00101:0001\n", 1},
      {"a long-note pair", "#WAV02 k.wav\n#00155:02\n#00255:02\n", 1},
      {"the key of a note closed by #LNOBJ", "#LNOBJ ZZ\n#WAV01 k.wav\n#WAVZZ gone.wav\n#00111:01ZZ\n", 1},
      {"only the #LNOBJ end mark's", "#LNOBJ ZZ\n#WAVZZ k.wav\n#WAV01 gone.wav\n#00111:01ZZ\n", 0},
      {"defined, but no object plays it", "#WAV01 k.wav\n#WAV02 gone.wav\n#00111:02\n", 0},
      {"a tempo object naming its number", "#WAV01 k.wav\n#BPM01 150\n#00108:01\n#00103:01\n", 0},
      {"in the branch taken", "#WAV01 k.wav\n#RANDOM 1\n#IF 1\n#00111:01\n#ENDIF\n", 1},
      {"after a long rest", "#WAV0A k.wav\n#00111:00000000000000000000000A\n", 1},
      {"inside eight bytes", "#WAV0A k.wav\n#WAV01 gone.wav\n#00111:00010A0000000000\n", 1},
      {"a rest of odd length, then a gone one", "#WAV0A k.wav\n#WAV01 gone.wav\n#00111:0000000000000001\n", 0},
  };
  // Shared by all cases: k.wav stays in place while c.bms is written anew each time.
  ChartFolder folder;
  folder.Write("k.wav", "RIFF");
  for (const auto& c : cases) {
    const std::string chart = folder.Write("c.bms", c.body);
    KeySoundLibrary library;
    ASSERT_EQ(library.ReadHeader(chart), 0) << c.what;
    EXPECT_EQ(library.IsWAV(), c.is_wav) << c.what << ", header";
    library.Reset();
    ASSERT_EQ(library.Open(chart), 0) << c.what;
    EXPECT_EQ(library.IsWAV(), c.is_wav) << c.what << ", opened";
  }
}

TEST(KeySoundLibraryFiles, ShiftJisNamesFindUtf8Files) {
  ChartFolder folder;
  // The name on disk is UTF-8 while the chart holds code page 932 bytes, so the lookup works only
  // after the name is converted.
  folder.Write("音.wav", "RIFF");
  KeySoundLibrary library;
  ASSERT_EQ(library.Open(folder.Write("c.bms", "#WAV01 " + Encode("音.wav", "CP932") +
                                                   "\n#TITLE " + Encode("テスト", "CP932") +
                                                   "\n#00011:01\n")),
            0);
  EXPECT_EQ(library.KeySoundPath(1), folder.Path("音.wav"));
}

TEST(KeySoundLibraryFiles, EveryDefinedKeySoundGetsANumber) {
  // Every definition a chart can make: #WAV01..#WAVZY as background sounds, #WAVZZ on a key.
  std::string body;
  const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // A definition's number in two base-36 digits: 35 is "0Z", 36 is "10" and 1295 is "ZZ".
  auto name = [&](int d) { return std::string{digits[d / 36], digits[d % 36]}; };
  for (int d = 1; d < 1295; ++d) body += "#WAV" + name(d) + " s" + std::to_string(d) + ".wav\n";
  // 36 definitions to a measure: 1294 of them fill measures 0 to 35, the last of which holds the
  // remaining 34 (1261 to 1294).
  for (int first = 1, measure = 0; first < 1295; first += 36, ++measure) {
    // Pads the measure to the three digits an object line has, so 7 becomes "007".
    body += "#" + std::string(3 - std::to_string(measure).size(), '0') + std::to_string(measure) + "01:";
    for (int d = first; d < first + 36 && d < 1295; ++d) body += name(d);
    body += "\n";
  }
  body += "#WAVZZ key.wav\n#00011:ZZ\n";
  ChartFolder folder;
  KeySoundLibrary library;
  ASSERT_EQ(library.Open(folder.Write("many.bms", body)), 0);
  // Numbers run from 1 to 1295. 0 stands for no key sound and 1296 is past the end, and both
  // answer 0 instead of failing.
  EXPECT_EQ(library.KeySoundUsed(1295), 1);
  EXPECT_EQ(library.KeySoundUsed(1296), 0);
  EXPECT_EQ(library.KeySoundUsed(0), 0);
  // 1294 background sounds and the one note on a key.
  EXPECT_EQ(library.EventCount(), 1295);
  for (int i = 0; i < library.EventCount(); ++i) {
    const int number = library.EventValue(i);
    ASSERT_GE(number, 1) << "no key sound stays silent";
    // With no definition left unused, the library's numbers have no gaps to close and equal the
    // definitions.
    EXPECT_EQ(library.KeySounds()[number].definition, number) << "every definition is used";
    if (library.EventChannel(i) == 11) {
      // The key's note is at tick 0 and still gets the highest number, so numbers do not follow
      // the time at which sounds are played.
      EXPECT_EQ(number, 1295);
      EXPECT_EQ(library.KeySounds()[number].name, "key.wav");
    }
  }
}

TEST(KeySoundLibraryCalls, LibraryScanOrder) {
  ChartFolder folder;
  // The chart asks for SONG.MID, so IsMIDI below also depends on a lookup that ignores case.
  folder.Write("song.mid", "MThd");
  // Stands in for the a.wav of the chart, which makes IsWAV 1 below.
  folder.Write("a.ogg", "OggS");
  const std::string chart = folder.Write(
      "s.bme", "#PLAYER 3\n#GENRE Trance\n#TITLE Night\n#SUBTITLE [Another]\n#ARTIST Aki\n"
               "#SUBARTIST obj: Bo\n#BPM 147.5\n#PLAYLEVEL 9\n#RANK 3\n#MIDIFILE SONG.MID\n"
               "#WAV01 a.wav\n#00111:01\n");
  KeySoundLibrary library;
  library.Reset();
  ASSERT_EQ(library.ReadHeader(chart), 0);
  library.Reset();
  ASSERT_EQ(library.ReadHeader(chart), 0);
  // 147.5 is rounded up to a whole number, as in the tempo events.
  EXPECT_EQ(library.Tempo(), 148);
  EXPECT_EQ(library.Level(), 9);
  EXPECT_EQ(library.FurtherNumber(), 3);
  EXPECT_EQ(library.PlayMode(), 3);
  EXPECT_EQ(library.IsWAV(), 1);
  EXPECT_EQ(library.IsMIDI(), 1);
  EXPECT_EQ(library.Artist(), "Aki");
  EXPECT_EQ(library.Genre(), "Trance");
  EXPECT_EQ(library.Subtitle(), "[Another]");
  EXPECT_EQ(library.Title(), "Night");
  EXPECT_EQ(library.SubArtist(), "obj: Bo");
  EXPECT_EQ(library.EventCount(), 0);  // the header read has no timeline
}

TEST(KeySoundLibraryCalls, LoadOrderThenJudgingAndReset) {
  ChartFolder folder;
  folder.Write("a.wav", "RIFF");
  folder.Write("b.wav", "RIFF");
  KeySoundLibrary library;
  library.Reset();
  ASSERT_EQ(library.Open(folder.Write("s.bms", "#TITLE T\n#ARTIST A\n#GENRE G\n#WAV0A a.wav\n"
                                                 "#WAV0B b.wav\n#WAV0C unused.wav\n"
                                                 "#00111:0A0B\n#00101:0A\n")),
            0);
  EXPECT_EQ(library.Title(), "T");
  EXPECT_EQ(library.Artist(), "A");
  EXPECT_EQ(library.Genre(), "G");
  std::vector<std::string> loaded;
  // Asks number by number. 0 and all numbers above 2 answer unused, and #WAV0C has no object, so
  // it gets no number and is not listed.
  for (int n = 0; n <= 255; ++n) {
    if (library.KeySoundUsed(n)) loaded.push_back(library.KeySoundPath(n));
  }
  EXPECT_EQ(loaded, (std::vector<std::string>{folder.Path("a.wav"), folder.Path("b.wav")}));
  // The values are the library's numbers: 0A became 1 and 0B became 2. The background 0A shares
  // number 1 with the key's note, and on the shared tick 3072 the note comes first.
  EXPECT_EQ(Events(library), (std::vector<Event>{{3072, 11, 1}, {3072, 1, 1}, {4608, 11, 2}}));

  library.MarkEvent(2);
  library.MarkEvent(99);  // out of range: nothing
  EXPECT_EQ(library.EventJudged(2), 1);
  EXPECT_EQ(library.EventJudged(0), 0);
  // An index out of range answers 0. There are three events, so 3 is the first one past the end.
  EXPECT_EQ(library.EventTime(-1), 0);
  EXPECT_EQ(library.EventChannel(3), 0);

  library.Reset();
  EXPECT_EQ(library.EventCount(), 0);
  EXPECT_EQ(library.Title(), "");
  EXPECT_EQ(library.KeySoundUsed(1), 0);
  // Without a chart the tempo is 130, not 0.
  EXPECT_EQ(library.Tempo(), 130);
}

// Everything a library answers about the chart it read.
struct Answers {
  std::vector<Event> events;
  std::vector<std::tuple<int, std::string, std::string>> sounds;  // definition, name, path
  // Filled by position in AnswersOf: title, subtitle, genre, artist, MIDI file, tempo, player,
  // level, rank and IsWAV. Several neighbours share a type, so a swap there would still compile.
  std::tuple<std::string, std::string, std::string, std::string, std::string, int, int, int, int, int> header;
  std::string encoding;
  bool operator==(const Answers&) const = default;
};

// Copies everything out, so the answers of one chart remain for comparison after the library has
// read another.
Answers AnswersOf(const KeySoundLibrary& library) {
  Answers a;
  a.events = Events(library);
  for (const auto& sound : library.KeySounds()) a.sounds.emplace_back(sound.definition, sound.name, sound.found.path);
  const bms::BmsHeader& h = library.Header();
  a.header = {h.title, h.subtitle, h.genre, h.artist, h.midi_file, library.Tempo(), h.player, h.play_level, h.rank,
              library.IsWAV()};
  a.encoding = library.Encoding();
  return a;
}

TEST(KeySoundLibraryCalls, AReadAfterOtherChartsAnswersAsAFreshLibrary) {
  // One library reads many charts (the library scan, then the song): what one chart set (key
  // sounds, tempo and stop definitions, measure lengths, texts) must not show in the next.
  ChartFolder folder;
  folder.Write("a.wav", "RIFF");
  folder.Write("zz.wav", "RIFF");
  // Sets as much as it can: all texts in Shift_JIS, tempo and stop definitions, two measure
  // lengths, and key sounds up to ZZ.
  const std::string busy = folder.Write(
      "busy.bms", "#TITLE \x83\x65\x83\x58\x83\x67\n#SUBTITLE sub\n#ARTIST A\n#GENRE G\n#MIDIFILE x.mid\n#BPM 200\n"
                  "#PLAYER 3\n#PLAYLEVEL 12\n#RANK 0\n#WAV01 a.wav\n#WAVZZ zz.wav\n#WAV0A \x83\x65.wav\n"
                  "#BPM01 90\n#BPMZZ 300\n#STOP01 96\n#00102:0.5\n#00202:1.75\n#00111:01ZZ0A\n#00103:7F\n"
                  "#00208:01ZZ\n#00209:01\n#00301:0A\n");
  // Uses numbers it does not define itself, such as tempo ZZ, stop 01 and sounds 01 and ZZ. Were
  // the busy chart's definitions still there, tempo 300 would turn up in measure 2; were its
  // measure lengths, measure 1 would begin at 1536 instead of 3072.
  const std::string plain = folder.Write(
      "plain.bms", "#TITLE Plain\n#WAV02 a.wav\n#00111:02\n#00208:ZZ\n#00209:01\n#00211:0102ZZ\n#00301:01\n");
  // One round ends with the header read and one with Open, since both must clear what was there.
  for (const bool full : {false, true}) {
    KeySoundLibrary fresh;
    fresh.SeedRandom(3);
    ASSERT_EQ(full ? fresh.Open(plain) : fresh.ReadHeader(plain), 0);
    KeySoundLibrary used;
    used.SeedRandom(3);
    // No Reset between the reads: each read has to clear the one before by itself.
    ASSERT_EQ(used.Open(busy), 0);
    ASSERT_EQ(used.ReadHeader(busy), 0);
    ASSERT_EQ(full ? used.Open(plain) : used.ReadHeader(plain), 0);
    EXPECT_EQ(AnswersOf(used), AnswersOf(fresh)) << (full ? "open" : "header");
    // And the busy chart again, after the plain one, answers as it did the first time.
    KeySoundLibrary again;
    ASSERT_EQ(again.Open(busy), 0);
    ASSERT_EQ(used.Open(busy), 0);
    EXPECT_EQ(AnswersOf(used), AnswersOf(again));
  }
}

struct BadInputCase {
  const char* name;
  std::string bytes;
  int expected;
};

TEST(KeySoundLibraryBadInput, AnswersWithoutCrashing) {
  std::string garbage;
  // The remainder is 0 to 250, so the bytes are 1 to 251 and none is zero.
  for (int i = 0; i < 4096; ++i) garbage.push_back(static_cast<char>((i * 7919) % 251 + 1));
  const std::string long_line = "#00001:" + std::string(1 << 20, '1') + "\n";
  // Bytes that hold no chart, or no bytes at all, answer -3. Once there are commands to read, bad
  // lines do not fail the file: the overlong line, the malformed definitions and the 200 #IF
  // blocks left open all answer 0.
  const std::vector<BadInputCase> cases = {
      {"binary garbage", garbage, -3},
      {"empty", "", -3},
      {"1 MB line among good ones", "#WAV01 a.wav\n" + long_line + "#00011:01\n", 0},
      {"measure past 999 and bad definitions",
       "#100011:01\n#WAV%% x.wav\n#WAV001 y.wav\n#BPM -5\n#00011:!!01\n", 0},
      {"#RANDOM without #ENDIF", "#RANDOM 2\n#IF 1\n#IF 1\n#TITLE x\n", 0},
      {"deep nesting", std::string(200 * 6, ' ') + [] {
         std::string s;
         for (int i = 0; i < 200; ++i) s += "#IF 0\n";
         return s + "#00011:01\n";
       }(), 0},
  };
  for (const BadInputCase& c : cases) {
    ChartFolder folder;
    KeySoundLibrary library;
    const std::string path = folder.Write("bad.bms", c.bytes);
    // The same library then opens the file as well, and both ways of reading must give the same
    // code.
    EXPECT_EQ(library.ReadHeader(path), c.expected) << c.name;
    EXPECT_EQ(library.Open(path), c.expected) << c.name;
    EXPECT_EQ(library.KeySoundPath(1), "") << c.name;  // no sound file exists for any case
  }
}

TEST(KeySoundLibraryBadInput, LongLineIsSkippedAndCounted) {
  ChartFolder folder;
  KeySoundLibrary library;
  const std::string path = folder.Write(
      "l.bms", "#WAV01 a.wav\n#00001:" + std::string(1 << 20, '1') + "\n#00011:01\n");
  ASSERT_EQ(library.Open(path), 0);
  // Just the long line is counted; the definition before it and the note after it are still read,
  // as the event below shows.
  EXPECT_EQ(library.SkippedLines(), 1u);
  EXPECT_EQ(Events(library), (std::vector<Event>{{0, 11, 1}}));
}

TEST(KeySoundLibraryBadInput, UnreadableAndHugeFilesFailClearly) {
  ChartFolder folder;
  KeySoundLibrary library;
  // -1 stands for a path that cannot be read as a file, be it absent or a folder, and -2 for a
  // file that is too large.
  EXPECT_EQ(library.ReadHeader(folder.Path("none.bms")), -1);
  fs::create_directories(folder.Path("dir.bms"));
  EXPECT_EQ(library.ReadHeader(folder.Path("dir.bms")), -1);
  // 100 MB, sparse: refused by its size before anything is read.
  const std::string huge = folder.Write("huge.bms", "#TITLE big\n");
  // Extends the file without writing its content, so the test stays quick and needs hardly any
  // disk space where sparse files are supported.
  fs::resize_file(huge, 100u << 20);
  EXPECT_EQ(library.ReadHeader(huge), -2);
  EXPECT_EQ(library.Open(huge), -2);
  EXPECT_EQ(library.Title(), "");
}

}  // namespace
}  // namespace tam
