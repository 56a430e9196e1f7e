#pragma once
// Charts made by chartgen as real packs have them: fractional tempos, a glide of fractional steps,
// tempos past 255 and warps past 32767, stops, long notes as channel-5x pairs and as #LNOBJ in one
// chart, seven keys with the game's turntable, and key sounds in sub-folders.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/tool_test_files.h"

namespace tam::tools::testing {

// The music: a fractional tempo, a glide from 100 to 201 (fractional steps), 300 and a whole 150
// in turn; a piano and a bass that hold notes of a half and a whole, drums, and a pad that no
// player plays. Whole-grid notes (sixteenths, triplets), the players' tracks at full gate so that
// their notes end where they are written.
inline constexpr const char* kRealLookingTune = R"(tempo 174.5
meter 4/4
loop no
track piano channel=1 program=1 gate=1
track bass channel=2 program=34 gate=1
track drums channel=10
track pad channel=3 program=89 gate=0.9
pattern run
  C4:16@100 D4 E4 F4 G4 A4 B4 C5 C5:8 B4 A4 G4 | F4:8t E4 D4 C4:4 E4:8 G4 C5:4 |
end
pattern held
  C4:2@100 E4:4 G4 | G4:1 |
end
pattern walk
  C2:4@90 E2 G2 A2 | F2:4 A2 G2 B2 |
end
pattern low
  C2:1@90 | G2:2 C2 |
end
pattern beat
  kick:4@100 snare kick snare | kick:4 snare kick:8 kick snare:4 |
end
pattern chords
  [C3 E3 G3]:1@60 | [F3 A3 C4]:1 |
end
section a
  piano run
  bass walk
  drums beat
  pad chords
end
section b
  tempo 100 201
  piano held
  bass low
  drums beat
end
section c
  tempo 300
  piano run
  bass walk
  drums beat
end
section d
  tempo 150
  piano held
  bass low
  pad chords
end
play a b c d
)";

// A stop or a warp at a beat of the composition (bars and beats from 0); lengths in 192nds of a
// whole note.
struct ChartStop {
  int bar = 0, beat = 0, length = 0;
};
struct ChartWarp {
  int bar = 0, beat = 0;
  const char* bpm = "";  // as the source writes it
  int length = 0;
};

// A chart made from kRealLookingTune: the chart source's lines that say who plays what, and its
// stops and warps.
struct RealLookingChart {
  const char* what;
  const char* chart;  // the chart file's name
  const char* lines;  // format, player, folder and longnotes lines
  std::vector<ChartStop> stops;
  std::vector<ChartWarp> warps;
};

inline const std::vector<RealLookingChart>& RealLookingCharts() {
  static const std::vector<RealLookingChart> charts = {
      // Seven keys: the piano on keys 1..5 with its long notes as pairs, the bass on keys 6 and 7
      // with #LNOBJ, the snare on the turntable (the game's), each track's sounds in a folder of
      // its own; a stop in the glide, a warp at 40000 and one at 65535.9999.
      {"seven keys, both long notes, warps, sounds in folders", "all.bme",
       "format flac\n"
       "player piano 11 12 13 14 15 long=2 longnotes=pairs\n"
       "player bass 18 19 long=2 longnotes=lnobj\n"
       "player drums 16 keys=38\n"
       "folder piano piano\nfolder bass bass\nfolder drums drums\n",
       {{2, 2, 48}},
       {{4, 0, "40000", 192}, {5, 1, "65535.9999", 96}}},
      // Five keys and the turntable: the piano and the bass share them, long notes as #LNOBJ, a
      // stop on the first beat of 300 and a warp at 32768 in the glide.
      {"five keys and the turntable, #LNOBJ, a stop and a warp", "five.bms",
       "format ogg\nlongnotes lnobj\n"
       "player piano 11 12 13 14 15 long=2\n"
       "player bass 16 long=2\n"
       "folder piano Piano\n",
       {{4, 0, 24}, {6, 3, 96}},
       {{3, 1, "32768", 48}}},
  };
  return charts;
}

// The chart source of `chart`.
inline std::string ChartSourceText(const RealLookingChart& chart) {
  std::ostringstream text;
  text << "composition tune.tune\nchart " << chart.chart << "\nprefix bg\nhead #PLAYER 1\nhead #TITLE " << chart.what
       << "\nhead #PLAYLEVEL 4\n"
       << chart.lines;
  for (const ChartStop& s : chart.stops) text << "stop " << s.bar << " " << s.beat << " " << s.length << "\n";
  for (const ChartWarp& w : chart.warps) text << "warp " << w.bar << " " << w.beat << " " << w.bpm << " " << w.length << "\n";
  return text.str();
}

// Makes `chart` with chartgen into `dir` (its source files in it, the chart and its sounds in
// "out/"); answers the chart's path, empty when chartgen failed.
inline std::string MakeRealLookingChart(const TempDir& dir, const RealLookingChart& chart) {
  std::ofstream(dir.Path("tune.tune")) << kRealLookingTune;
  std::ofstream(dir.Path("chart.chart")) << ChartSourceText(chart);
  const std::string command = std::string(TAMBALA_BINARY_DIR) + "/tools/chartgen --out " + dir.Path("out") + " " +
                              dir.Path("chart.chart") + " > " + dir.Path("chartgen.log") + " 2>&1";
  const int status = std::system(command.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return dir.Path("out/" + std::string(chart.chart));
}

}  // namespace tam::tools::testing
