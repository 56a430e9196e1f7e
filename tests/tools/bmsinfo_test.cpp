// bmsinfo --times: the moment of every note of a chart as the play screen plays it, against
// where its beat falls, worked out here from the chart's tempos and stops.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/tool_test_files.h"

namespace tam {
namespace {

struct TempoFrom {
  double beat;  // quarter notes from the chart's start
  double bpm;
};
struct StopAt {
  double beat;
  double quarters;  // how long the clock stands, in quarter notes at the tempo there
};

double BpmAt(double beat, const std::vector<TempoFrom>& tempos) {
  double bpm = tempos.front().bpm;
  for (const TempoFrom& t : tempos)
    if (t.beat <= beat) bpm = t.bpm;
  return bpm;
}

// Milliseconds at which `beat` falls: each stretch at its tempo, and every stop before it.
double MsAt(double beat, const std::vector<TempoFrom>& tempos, const std::vector<StopAt>& stops) {
  double ms = 0;
  for (size_t i = 0; i < tempos.size(); ++i) {
    const double to = i + 1 < tempos.size() ? tempos[i + 1].beat : beat;
    if (beat <= tempos[i].beat) break;
    ms += (std::min(beat, to) - tempos[i].beat) * 60'000 / tempos[i].bpm;
  }
  for (const StopAt& s : stops)
    if (s.beat < beat) ms += s.quarters * 60'000 / BpmAt(s.beat, tempos);
  return ms;
}

struct Line {
  double ms = 0;
  std::string channel, sound;
  double end_ms = -1;  // -1: not a long note
};

// Runs bmsinfo with `arguments`; answers its exit status and its standard output.
int RunBmsinfo(const tools::testing::TempDir& dir, const std::string& arguments, std::string& out) {
  const std::string tool = std::string(TAMBALA_BINARY_DIR) + "/tools/bmsinfo";
  const std::string command = tool + " " + arguments + " > " + dir.Path("out.txt") + " 2> " + dir.Path("err.txt");
  const int status = std::system(command.c_str());
  std::ifstream in(dir.Path("out.txt"));
  std::stringstream text;
  text << in.rdbuf();
  out = text.str();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BmsinfoTimes, EveryNoteIsDueWhereItsBeatFallsUnderTheChartsTemposAndStops) {
  // Measures of four quarters from beat 0, 4, 8, then one of three (12), then 15, 19.
  const std::string chart =
      "#TITLE Times\n#BPM 174.5\n#WAV01 a.wav\n#WAV0A sub/b.wav\n#WAVZZ c.wav\n"
      "#BPM01 40000\n#BPM02 65535.9999\n#BPM03 75.5\n#STOP01 48\n#STOP02 0.5\n#LNOBJ ZZ\n"
      "#00111:010A0A01\n"       // key 1 on beats 4, 5, 6, 7
      "#00203:F0\n"             // 240 from beat 8 (hexadecimal)
      "#00211:0A\n"             // key 1 on beat 8
      "#00209:0001\n"           // a stop of a quarter on beat 10
      "#00218:0001\n"           // key 6 on beat 10, where the stop begins
      "#00201:00000A\n"         // a background sound on beat 8 + 8/3, after the stop
      "#00302:0.75\n"           // measure 3 lasts three quarters
      "#00308:01\n"             // 40000 from beat 12
      "#00351:0A000A\n"         // a long note of key 1 from beat 12 to 14
      "#00408:02\n"             // 65535.9999 from beat 15
      "#00415:01ZZ\n"           // a long note of key 5 from beat 15 to 17, ended by #LNOBJ
      "#00508:03\n#00509:02\n"  // 75.5 from beat 19, and a stop of 1/96 quarter there
      "#00516:01\n"             // the scratch on beat 19
      "#00512:0001\n";          // key 2 on beat 21
  const std::vector<TempoFrom> tempos = {{0, 174.5}, {8, 240}, {12, 40000}, {15, 65535.9999}, {19, 75.5}};
  const std::vector<StopAt> stops = {{10, 1}, {19, 1.0 / 96}};
  struct Note {
    double beat;
    const char* channel;
    const char* sound;
    double end_beat;  // -1: not a long note
  };
  const std::vector<Note> notes = {
      {4, "11", "01", -1},  {5, "11", "0A", -1},        {6, "11", "0A", -1},   {7, "11", "01", -1},
      {8, "11", "0A", -1},  {10, "18", "01", -1},       {8 + 8.0 / 3, "01", "0A", -1},
      {12, "51", "0A", 14}, {15, "15", "01", 17},       {19, "16", "01", -1},  {21, "12", "01", -1},
  };

  tools::testing::TempDir dir;
  std::ofstream(dir.Path("times.bme"), std::ios::binary) << chart;
  std::string out;
  ASSERT_EQ(RunBmsinfo(dir, "--times " + dir.Path("times.bme"), out), 0);
  std::vector<Line> lines;
  std::istringstream text(out);
  for (std::string row; std::getline(text, row);) {
    std::istringstream fields(row);
    Line line;
    ASSERT_TRUE(fields >> line.ms >> line.channel >> line.sound) << row;
    if (!(fields >> line.end_ms)) line.end_ms = -1;
    const std::string time = row.substr(0, row.find(' '));
    EXPECT_EQ(time.size() - time.find('.'), 4u) << "three decimals: " << row;
    lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), notes.size()) << out;
  std::vector<bool> matched(lines.size(), false);
  for (const Note& note : notes) {
    SCOPED_TRACE(testing::Message() << "beat " << note.beat << " on " << note.channel);
    const double ms = MsAt(note.beat, tempos, stops);
    bool found = false;
    for (size_t i = 0; i < lines.size() && !found; ++i) {
      if (matched[i] || lines[i].channel != note.channel || std::abs(lines[i].ms - ms) > 0.001) continue;
      EXPECT_EQ(lines[i].sound, note.sound);
      if (note.end_beat < 0) EXPECT_EQ(lines[i].end_ms, -1);
      else EXPECT_NEAR(lines[i].end_ms, MsAt(note.end_beat, tempos, stops), 0.001);
      matched[i] = found = true;
    }
    EXPECT_TRUE(found) << "due at " << ms << " ms:\n" << out;
  }
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_LE(lines[i - 1].ms, lines[i].ms) << "in the order of time";
}

TEST(BmsinfoTimes, TakesNoHeaderOnlyReadAndRefusesWhatIsNoChart) {
  tools::testing::TempDir dir;
  std::ofstream(dir.Path("c.bms")) << "#WAV01 a.wav\n#00111:01\n";
  std::ofstream(dir.Path("empty.bms")) << "nothing\n";
  std::string out;
  EXPECT_EQ(RunBmsinfo(dir, "--header --times " + dir.Path("c.bms"), out), 1);
  EXPECT_EQ(RunBmsinfo(dir, "--times " + dir.Path("empty.bms"), out), 2);
  EXPECT_EQ(out, "");
  EXPECT_EQ(RunBmsinfo(dir, "--times " + dir.Path("c.bms"), out), 0);
  EXPECT_EQ(out, "1846.154 11 01\n") << "a measure at 130, the tempo of a chart without #BPM";
}

}  // namespace
}  // namespace tam
