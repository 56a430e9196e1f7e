// chartgen makes a chart and its key sounds from a composition: a small composition with a
// tempo change, a stop, held notes and a background part, read back as the game reads charts.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "audio/composition.h"
#include "audio/composition_events.h"
#include "song/bms/bms_channels.h"
#include "song/bms/key_sound_library.h"
#include "tools/real_looking_charts.h"
#include "tools/tool_test_files.h"

namespace tam {
namespace {

constexpr const char* kComposition = R"(tempo 120
meter 4/4
loop no
track lead channel=1 program=1 gate=1
track bass channel=2 program=33 gate=0.9
pattern tune
  C4:4@100 E4 G4 C5 |
  G4:1 |
end
pattern low
  C2:1@90 |
  G2:1 |
end
section a
  lead tune
  bass low
end
section b
  tempo 150
  lead tune
  bass low
end
play a b
)";

constexpr const char* kChart = R"(# a test chart
composition tune.tune
chart test.bme
format flac
prefix t
head #PLAYER 1
head #TITLE Test
player lead 11 12 13 14 15 long=2
stop 1 0 48
)";

TEST(ChartgenTest, EveryNoteHasItsOwnKeySoundWithTempoStopLongNotesAndBackground) {
  tools::testing::TempDir dir;
  std::ofstream(dir.Path("tune.tune")) << kComposition;
  std::ofstream(dir.Path("test.chart")) << kChart;
  const std::string tool = std::string(TAMBALA_BINARY_DIR) + "/tools/chartgen";
  const std::string command = tool + " --out " + dir.Path("out") + " " + dir.Path("test.chart") + " > " + dir.Path("log.txt") + " 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

  KeySoundLibrary library;
  library.Reset();
  ASSERT_EQ(library.Open(dir.Path("out/test.bme")), 0);
  EXPECT_EQ(library.Title(), "Test");
  EXPECT_EQ(library.Tempo(), 120);
  // Lead: C4 E4 G4 C5 and a whole G4, twice; bass: C2 and G2, twice. One sample for each pitch
  // and length: the quarter and the whole G4 differ.
  int used = 0;
  for (int n = 0; n <= 255; ++n) {
    if (!library.KeySoundUsed(n)) continue;
    ++used;
    const std::string path = library.KeySoundPath(n);
    ASSERT_EQ(std::filesystem::path(path).extension(), ".flac") << path;
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    EXPECT_EQ(std::string(magic, 4), "fLaC") << path;
  }
  EXPECT_EQ(used, 7);

  constexpr int kBar = 4 * 768;
  std::map<int, int> per_channel;
  std::map<int, std::set<int>> sounds_at_time;  // player note time -> its key sound
  std::multiset<int> long_notes;  // their lengths
  int first_after_stop = -1;
  std::set<int> lead_sounds;
  for (int i = 0; i < library.EventCount(); ++i) {
    const int channel = library.EventChannel(i);
    ++per_channel[channel];
    if (channel >= 11 && channel <= 16) {
      lead_sounds.insert(library.EventValue(i));
      if (library.EventEndTime(i) > library.EventTime(i)) long_notes.insert(library.EventEndTime(i) - library.EventTime(i));
    }
    if (channel == 3) {
      EXPECT_EQ(library.EventValue(i), 150);
      first_after_stop = library.EventTime(i);
    }
  }
  EXPECT_EQ(per_channel[1], 4) << "the bass plays as background";
  EXPECT_EQ(per_channel[11] + per_channel[12] + per_channel[13] + per_channel[14] + per_channel[15] + per_channel[16], 10);
  EXPECT_EQ(per_channel[3], 1) << "one tempo change";
  // Held for their whole notes (the first one also through the stop at its head, in time: the
  // clock stands in it); the second one ends with the music.
  EXPECT_EQ(long_notes, (std::multiset<int>{kBar, kBar}));
  EXPECT_EQ(lead_sounds.size(), 5u);
  // The chart starts with an empty measure; section b starts at composition bar 2, measure 3,
  // half a second later for the stop of a quarter note at bar 1 (at 120 beats a minute).
  EXPECT_EQ(first_after_stop, 3 * kBar);
  EXPECT_NEAR(library.Tempos().MicrosAt(first_after_stop), 6e6 + 0.5e6, 1e-3);
  // Low notes on the left: C4 on key 1 (library channel 11), C5 on key 5 (library channel 14).
  EXPECT_GT(per_channel[11], 0);
  EXPECT_GT(per_channel[14], 0);
}

// The lead on seven keys with its long notes in either notation, the bass on the turntable: the
// same heads and ends either way, and a seven-key chart whose turntable the game plays.
TEST(ChartgenTest, LongNotesInEitherNotationAndSevenKeys) {
  struct Made {
    std::vector<std::tuple<int, int, int>> notes;  // time, end, library channel of the lead's notes
    std::string text;
    bms::ChartKeys keys = bms::ChartKeys::kFive;
  };
  auto make = [](const char* notation) {
    Made made;
    tools::testing::TempDir dir;
    std::ofstream(dir.Path("tune.tune")) << kComposition;
    std::ofstream(dir.Path("test.chart")) << "composition tune.tune\nchart seven.bme\nformat wav\nprefix s\n"
                                          << "longnotes " << notation << "\n"
                                          << "player lead 11 12 13 14 15 18 19 long=2\nplayer bass 16\n";
    const std::string command = std::string(TAMBALA_BINARY_DIR) + "/tools/chartgen --out " + dir.Path("out") + " " +
                                dir.Path("test.chart") + " > " + dir.Path("log.txt") + " 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    std::ifstream in(dir.Path("out/seven.bme"));
    made.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    KeySoundLibrary library;
    library.Reset();
    if (library.Open(dir.Path("out/seven.bme")) != 0) return made;
    made.keys = library.Keys();
    for (int i = 0; i < library.EventCount(); ++i) {
      const int channel = library.EventChannel(i);
      if (channel != 1 && channel != 3 && channel != bms::kScratchChannel)
        made.notes.emplace_back(library.EventTime(i), library.EventEndTime(i), channel);
    }
    return made;
  };
  const Made pairs = make("pairs");
  const Made lnobj = make("lnobj");
  EXPECT_NE(pairs.text.find("#LNTYPE 1"), std::string::npos);
  EXPECT_EQ(pairs.text.find("#LNOBJ"), std::string::npos);
  EXPECT_NE(lnobj.text.find("#LNOBJ ZZ"), std::string::npos);
  EXPECT_EQ(lnobj.text.find("#LNTYPE"), std::string::npos);
  for (const char* long_channel : {"51:", "52:", "53:", "54:", "55:", "58:", "59:"})
    EXPECT_EQ(lnobj.text.find(long_channel), std::string::npos) << long_channel;
  EXPECT_EQ(pairs.keys, bms::ChartKeys::kSeven);
  EXPECT_EQ(lnobj.keys, bms::ChartKeys::kSeven);
  ASSERT_EQ(pairs.notes.size(), 10u);
  EXPECT_EQ(lnobj.notes, pairs.notes);
  int held = 0;
  std::set<int> channels;
  for (const auto& [time, end, channel] : pairs.notes) {
    held += end > time ? 1 : 0;
    channels.insert(channel);
  }
  EXPECT_EQ(held, 2) << "the whole G4s";
  EXPECT_TRUE(channels.count(18) || channels.count(19)) << "the high notes on keys 6 and 7";
}

// A chart made from a composition with a fractional tempo, a glide of fractional steps up to an
// extended tempo (past 255), a stop, long notes and seven keys: bmsinfo --times puts every note
// within a millisecond of where its beat falls in the composition (its own tempo arithmetic),
// after the chart's empty first measure and the stop.
TEST(ChartgenTest, EveryNoteOfAChartIsDueWithinAMillisecondOfItsBeat) {
  constexpr const char* kTune = R"(tempo 174.5
meter 4/4
loop no
track lead channel=1 program=1 gate=1
track bass channel=2 program=33 gate=0.9
pattern run
  C4:4@100 D4 E4 F4 | G4 A4 B4 C5 |
end
pattern held
  C4:2@100 E4 | G4:1 |
end
pattern low
  C2:2@90 G2 | C2:2 G2 |
end
section a
  lead run
  bass low
end
section b
  tempo 100 201
  lead held
  bass low
end
section c
  tempo 300
  lead run
  bass low
end
play a b c
)";
  constexpr const char* kSource = R"(composition tune.tune
chart times.bme
format wav
prefix k
head #TITLE Times
player lead 11 12 13 14 15 18 19 long=2
stop 1 2 48
)";
  tools::testing::TempDir dir;
  std::ofstream(dir.Path("tune.tune")) << kTune;
  std::ofstream(dir.Path("times.chart")) << kSource;
  const std::string tools_dir = std::string(TAMBALA_BINARY_DIR) + "/tools/";
  const std::string made = tools_dir + "chartgen --out " + dir.Path("out") + " " + dir.Path("times.chart") + " > " +
                           dir.Path("log.txt") + " 2>&1";
  int status = std::system(made.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << made;
  const std::string times = tools_dir + "bmsinfo --times " + dir.Path("out/times.bme") + " > " + dir.Path("times.txt");
  status = std::system(times.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << times;

  const auto song = tools::LoadCompositionFile(dir.Path("tune.tune"));
  ASSERT_TRUE(song) << song.Error();
  // Where beat k of the composition falls in the chart: one empty measure at 174.5, the
  // composition's time, and the stop of a quarter on bar 1's third beat (at 174.5) before it.
  const int beat_ticks = song->BeatTicks();
  const double stop_beat = 4 + 2;
  auto beat_ms = [&](int k) {
    return 4 * 60'000 / 174.5 + tools::TickToSeconds(*song, int64_t{k} * beat_ticks) * 1000 +
           (k > stop_beat ? 60'000 / 174.5 : 0);
  };
  const int beats = 4 * 6;
  std::ifstream in(dir.Path("times.txt"));
  int lines = 0, keys = 0, long_notes = 0;
  std::set<std::string> channels;
  for (std::string row; std::getline(in, row); ++lines) {
    std::istringstream fields(row);
    double ms = 0, end = -1;
    std::string channel, sound;
    ASSERT_TRUE(fields >> ms >> channel >> sound) << row;
    channels.insert(channel);
    if (channel != "01") ++keys;
    // The nearest beat, then its moment.
    int nearest = 0;
    for (int k = 0; k < beats; ++k)
      if (std::abs(beat_ms(k) - ms) < std::abs(beat_ms(nearest) - ms)) nearest = k;
    EXPECT_NEAR(ms, beat_ms(nearest), 1.0) << row;
    if (fields >> end) {
      ++long_notes;
      int end_beat = 0;
      for (int k = 0; k <= beats; ++k)
        if (std::abs(beat_ms(k) - end) < std::abs(beat_ms(end_beat) - end)) end_beat = k;
      EXPECT_NEAR(end, beat_ms(end_beat), 1.0) << row;
      EXPECT_GT(end_beat, nearest) << row;
    }
  }
  EXPECT_EQ(lines, 8 + 3 + 8 + 12) << "every note of the lead and the bass";
  EXPECT_EQ(keys, 8 + 3 + 8);
  EXPECT_EQ(long_notes, 3) << "the half and whole notes of the glide";
  EXPECT_TRUE(channels.count("18") && channels.count("19")) << "keys 6 and 7";
  EXPECT_TRUE(channels.count("01")) << "the bass plays as background";
  // The glide's steps are written as the fractions they are; its whole start, 100, on channel 03.
  std::ifstream chart(dir.Path("out/times.bme"));
  std::stringstream text;
  text << chart.rdbuf();
  EXPECT_NE(text.str().find("#BPM01 114.428571429\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("03:64"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("#BPM 174.5\n"), std::string::npos);
}

// A note of the composition as the chart must play it: when it is due and, for a held note, when
// it ends, in milliseconds from the chart's start.
struct DueNote {
  double start = 0, end = 0;
  bool matched = false;
};

// Every note of kRealLookingTune in `chart`, worked out from the composition's own tempos: one
// empty measure at the starting tempo, then the composition's time, plus each stop and warp on a
// beat before the note (a stop lasts its length at the tempo in force on its beat, a warp its
// length at its own tempo).
std::vector<DueNote> DueNotes(const tools::Composition& song, const tools::testing::RealLookingChart& chart) {
  constexpr double kQuarterTicks = tools::kTicksPerQuarter;
  auto tempo_at = [&](int64_t tick) {
    double bpm = song.tempo;
    for (const tools::TempoChange& c : song.tempo_changes)
      if (c.tick <= tick) bpm = c.bpm;
    return bpm;
  };
  auto music_ms = [&](int64_t tick) {
    double ms = 0, bpm = song.tempo;
    int64_t from = 0;
    for (const tools::TempoChange& c : song.tempo_changes) {
      if (c.tick >= tick) break;
      ms += (c.tick - from) / kQuarterTicks * 60'000 / bpm;
      from = c.tick;
      bpm = c.bpm;
    }
    return ms + (tick - from) / kQuarterTicks * 60'000 / bpm;
  };
  auto beat_tick = [&](int bar, int beat) { return int64_t{bar} * song.BarTicks() + int64_t{beat} * song.BeatTicks(); };
  auto due = [&](int64_t tick) {
    double ms = song.BarTicks() / kQuarterTicks * 60'000 / song.tempo + music_ms(tick);
    for (const auto& s : chart.stops)
      if (beat_tick(s.bar, s.beat) < tick) ms += s.length / 48.0 * 60'000 / tempo_at(beat_tick(s.bar, s.beat));
    for (const auto& w : chart.warps)
      if (beat_tick(w.bar, w.beat) < tick) ms += w.length / 48.0 * 60'000 / std::stod(w.bpm);
    return ms;
  };
  const auto events = tools::ExpandComposition(song);
  EXPECT_TRUE(events) << events.Error();
  std::vector<DueNote> notes;
  std::map<std::pair<int, int>, std::vector<size_t>> sounding;  // (channel, key) -> notes
  for (const tools::MidiEvent& e : events->events) {
    if (e.kind == tools::MidiEventKind::kNoteOn) {
      sounding[{e.channel, e.data1}].push_back(notes.size());
      notes.push_back({due(e.tick), due(e.tick)});
    } else if (e.kind == tools::MidiEventKind::kNoteOff) {
      auto& open = sounding[{e.channel, e.data1}];
      if (open.empty()) continue;
      notes[open.front()].end = due(e.tick);
      open.erase(open.begin());
    }
  }
  return notes;
}

std::string TextOf(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What `command` prints, through the file `output`.
std::string OutputOf(const std::string& command, const std::string& output) {
  const int status = std::system((command + " > " + output).c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  return TextOf(output);
}

// Charts as real packs have them, made by chartgen: bmsinfo --times gives every note of the
// composition within a millisecond of where the composition puts it (through the fractional
// tempos, the glide, 300, the stops and the warps past 32767), and every long note's end within
// a millisecond of its note's end; both kinds of long note, seven keys and key sounds in
// sub-folders are in the charts as written.
TEST(ChartgenTest, RealLookingChartsPlayEveryNoteWithinAMillisecondOfTheComposition) {
  const auto song = tools::ParseComposition(tools::testing::kRealLookingTune, "tune.tune");
  ASSERT_TRUE(song) << song.Error();
  const std::string bmsinfo = std::string(TAMBALA_BINARY_DIR) + "/tools/bmsinfo ";
  for (const auto& chart : tools::testing::RealLookingCharts()) {
    SCOPED_TRACE(chart.what);
    tools::testing::TempDir dir;
    const std::string path = tools::testing::MakeRealLookingChart(dir, chart);
    ASSERT_FALSE(path.empty()) << TextOf(dir.Path("chartgen.log"));

    std::vector<DueNote> due = DueNotes(*song, chart);
    struct Row {
      double start = 0, end = -1;
      std::string channel, text;
    };
    std::vector<Row> rows;
    std::istringstream times(OutputOf(bmsinfo + "--times '" + path + "'", dir.Path("times.txt")));
    for (std::string line; std::getline(times, line);) {
      Row row;
      row.text = line;
      std::istringstream fields(line);
      std::string sound;
      ASSERT_TRUE(fields >> row.start >> row.channel >> sound) << line;
      fields >> row.end;
      rows.push_back(row);
    }
    ASSERT_EQ(rows.size(), due.size()) << "every note of the composition, once";
    // Long notes first, each to a note of the same start and end; then the others by start.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return (a.end >= 0) > (b.end >= 0); });
    std::map<std::string, int> long_notes;  // channel -> long notes on it
    for (const Row& row : rows) {
      auto it = std::find_if(due.begin(), due.end(), [&](const DueNote& n) {
        return !n.matched && std::abs(n.start - row.start) < 1.0 && (row.end < 0 || std::abs(n.end - row.end) < 1.0);
      });
      EXPECT_NE(it, due.end()) << "no note of the composition within 1 ms: " << row.text;
      if (it != due.end()) it->matched = true;
      if (row.end >= 0) ++long_notes[row.channel];
    }

    const std::string text = TextOf(path);
    for (const auto& w : chart.warps)
      EXPECT_NE(text.find(std::string(" ") + w.bpm + "\n"), std::string::npos) << "#BPMxx " << w.bpm;
    EXPECT_NE(text.find("03:"), std::string::npos) << "a whole tempo on channel 03";
    const std::string info = OutputOf(bmsinfo + "'" + path + "'", dir.Path("info.txt"));
    EXPECT_EQ(info.find(" missing\n"), std::string::npos) << info;
    int pairs = 0, lnobj = 0;
    for (const auto& [channel, count] : long_notes) (channel[0] == '5' ? pairs : lnobj) += count;
    if (std::string(chart.chart) == "all.bme") {
      EXPECT_NE(text.find("#LNTYPE 1\n"), std::string::npos);
      EXPECT_NE(text.find("#LNOBJ ZZ\n"), std::string::npos);
      EXPECT_GT(pairs, 0);
      EXPECT_GT(long_notes["18"] + long_notes["19"], 0) << "the bass's #LNOBJ long notes on keys 6 and 7";
      for (const char* folder : {"piano/", "bass/", "drums/"})
        EXPECT_NE(info.find(std::string("/out/") + folder), std::string::npos) << folder;
      EXPECT_NE(info.find(" piano/c4.flac -> "), std::string::npos) << info;
      EXPECT_NE(info.find(" drums/snare.flac -> "), std::string::npos) << info;
    } else {
      EXPECT_EQ(text.find("#LNTYPE"), std::string::npos);
      EXPECT_EQ(pairs, 0);
      EXPECT_GT(lnobj, 0);
      EXPECT_GT(long_notes["16"], 0) << "the bass's long notes on the turntable";
      EXPECT_NE(info.find(" Piano/c4.ogg -> "), std::string::npos) << info;
    }
  }
}

// A line chartgen cannot use ends it with a message that names the source's line, also a number
// that is none (which used to end it by an uncaught exception) and a header line without text.
TEST(ChartgenTest, ABadSourceLineIsReportedWithItsPlace) {
  const struct {
    const char* line;
    const char* message;  // empty: the line is fine
  } cases[] = {
      {"player lead 11 long=x", "long=Q"},
      {"player lead 11 keys=C4", "keys=K,K"},
      {"player lead eleven", "key channels are 11..19"},
      {"player lead 11 longnotes=both", "longnotes=pairs|lnobj"},
      {"warp 1 0 -40000 48", "warp BAR BEAT BPM LENGTH"},
      {"warp 1 0 40000 0", "warp BAR BEAT BPM LENGTH"},
      {"warp 1 0 fast 48", "warp BAR BEAT BPM LENGTH"},
      {"folder lead piano/high", "folder TRACK NAME"},
      {"folder lead ..", "folder TRACK NAME"},
      {"stop 1 0 0", "stop BAR BEAT LENGTH"},
      {"head", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    tools::testing::TempDir dir;
    std::ofstream(dir.Path("tune.tune")) << kComposition;
    std::ofstream(dir.Path("bad.chart")) << "composition tune.tune\nchart bad.bms\n" << c.line << "\nplayer lead 11\n";
    const std::string command = std::string(TAMBALA_BINARY_DIR) + "/tools/chartgen --out " + dir.Path("out") + " " +
                                dir.Path("bad.chart") + " > " + dir.Path("log.txt") + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(dir.Path("log.txt"));
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: " << log;
    if (*c.message == '\0') {
      EXPECT_EQ(WEXITSTATUS(status), 0) << log;
      continue;
    }
    EXPECT_EQ(WEXITSTATUS(status), 1) << log;
    EXPECT_NE(log.find("bad.chart:3: "), std::string::npos) << log;
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace tam
