#pragma once
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"
#include "key_sound_writer.h"

namespace tam::tools {

// How a chart writes its long notes: pairs of objects on channels 51..59 (#LNTYPE 1), or the
// head on its key channel closed by an object of the #LNOBJ number.
enum class LongNoteNotation { kPairs, kLnobj };

// A track whose notes the player plays.
struct PlayerRule {
  int track = -1;              // index into the composition's tracks, set when they are matched
  std::vector<int> channels;   // chart key channels, low pitches to the first
  std::set<int> keys;          // empty: every key
  double long_quarters = 0;    // 0: no long notes
  std::optional<LongNoteNotation> notation;  // none: the chart's
};

// A stop of `length` 192nds of a whole note at a beat of the composition (bars and beats from 0).
struct StopRule {
  int bar = 0, beat = 0, length = 0;
};

// A warp: at a beat of the composition the chart runs `length` 192nds of a whole note at `bpm`
// before the music goes on at its own tempo. At an extended tempo (40000) that passes in a few
// milliseconds; the notes on that beat are due as it begins.
struct WarpRule {
  int bar = 0, beat = 0, length = 0;
  double bpm = 0;
};

// What a chart source says: the composition, the chart file and how the chart uses the music.
struct ChartSource {
  LongNoteNotation long_notes = LongNoteNotation::kPairs;
  std::string composition_path;  // relative to the working folder (resolved from the source's)
  std::string chart_name;
  KeySoundFormat format = KeySoundFormat::kWav;
  std::string prefix = "ks";
  std::vector<std::string> head;
  std::vector<std::pair<std::string, PlayerRule>> players;  // track name, rule
  std::vector<std::pair<std::string, std::string>> folders;  // track name, sub-folder of its sounds
  std::vector<StopRule> stops;
  std::vector<WarpRule> warps;
};

// The lines of a chart source, for chartgen --help.
extern const char* const kChartSourceHelp;

// Reads a chart source; errors read "file:line: message".
Result<ChartSource> ReadChartSource(const std::string& path);

}  // namespace tam::tools
