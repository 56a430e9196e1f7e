/*
 * Reads a chart source line by line into one ChartSource. The first word of a line picks the
 * branch that reads the rest, with small parsers that accept a word only as a whole. The first bad
 * line ends the read with its file and line number. Single settings such as the prefix take the
 * last line given, while players, folders, stops and warps add up in file order. Track names are
 * kept as text here, and chartgen's Run matches them to the composition.
 */
#include "chart_source.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tam::tools {

// Printed for --help and after bad arguments, so a line kind added to ReadChartSource needs its
// words here too.
const char* const kChartSourceHelp =
    "Chart source lines ('#' at the start of a line is a comment):\n"
    "  composition FILE            the music (a composition source, relative to this file)\n"
    "  chart NAME.bms|bme          the chart file to write\n"
    "  format wav|ogg|flac         the key sounds' file format\n"
    "  prefix NAME                 key sound files are NAME_001.ext, NAME_002.ext, ...\n"
    "  folder TRACK NAME           the track's key sounds go into the sub-folder NAME, each named\n"
    "                              after its note (NAME/c4.wav, NAME/fs3.wav, NAME/snare.wav; the\n"
    "                              same note at another length or loudness NAME/c4_2.wav, ...)\n"
    "  head TEXT                   a header line copied into the chart (#TITLE ..., #GENRE ...)\n"
    "  player TRACK CH... [keys=K,K...] [long=Q] [longnotes=pairs|lnobj]\n"
    "                              the track's notes (only keys K when given) go to the chart's\n"
    "                              key channels CH (11..19), low pitches to the first; notes of\n"
    "                              at least Q quarter notes become long notes, written as the\n"
    "                              chart's longnotes line says unless the player line says; a\n"
    "                              chart with keys 6 and 7 (18, 19) is a seven-key chart, its\n"
    "                              turntable (16) the game's\n"
    "  longnotes pairs|lnobj       how long notes are written: pairs of objects on channels\n"
    "                              51..59 (#LNTYPE 1, the default), or the head on its key channel\n"
    "                              closed by an object of #LNOBJ ZZ; a chart may have both\n"
    "  stop BAR BEAT LENGTH        a stop of LENGTH 192nds of a whole note at that beat\n"
    "                              (bars and beats of the composition, from 0)\n"
    "  warp BAR BEAT BPM LENGTH    at that beat the chart runs LENGTH 192nds of a whole note at\n"
    "                              BPM (up to 65535.9999 and beyond: at 40000 a whole note passes\n"
    "                              in 6 ms) before the music goes on at its tempo; the notes on\n"
    "                              that beat are due as the warp begins\n"
    "The chart starts with one empty measure; the composition's tempo changes become tempo\n"
    "objects: a whole tempo of 1..255 on channel 03 (hexadecimal), any other (a fraction, an\n"
    "extended tempo) through #BPMxx on channel 08.\n";

namespace {

std::optional<int> Integer(const std::string& word) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // from_chars stops at the first character it can't use, so "12x" yields 12 with the end before
  // the x; comparing the end refuses it. An empty word or one too large for an int sets the error.
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

std::optional<double> Number(const std::string& word) {
  double value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // from_chars also reads "inf" and "nan" as doubles, which would pass or confuse the callers'
  // range checks, hence the isfinite test.
  if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<LongNoteNotation> Notation(const std::string& word) {
  if (word == "pairs") return LongNoteNotation::kPairs;
  if (word == "lnobj") return LongNoteNotation::kLnobj;
  return std::nullopt;
}

// A player line's words after the track name; an error message, or empty.
std::string ReadPlayer(std::istringstream& words, PlayerRule& rule) {
  // Options and channels may come in any order, so whether there are channels at all can only be
  // checked after the loop.
  for (std::string word; words >> word;) {
    if (word.rfind("keys=", 0) == 0) {
      std::istringstream keys(word.substr(5));
      // Each piece between commas must be a whole number: "60,62" gives two keys, while "60,,62"
      // or "60-62" fails.
      for (std::string k; std::getline(keys, k, ',');) {
        const auto key = Integer(k);
        if (!key || *key < 0 || *key > 127) return "keys=K,K... takes MIDI keys 0..127";
        rule.keys.insert(*key);
      }
    } else if (word.rfind("long=", 0) == 0) {
      const auto quarters = Number(word.substr(5));
      if (!quarters || *quarters <= 0) return "long=Q takes a number of quarter notes above 0";
      rule.long_quarters = *quarters;
    } else if (word.rfind("longnotes=", 0) == 0) {
      // An unknown word leaves the optional empty, the same state as a rule without this option,
      // so it has to be refused at once.
      rule.notation = Notation(word.substr(10));
      if (!rule.notation) return "longnotes=pairs|lnobj";
    } else {
      // Whatever has no known option prefix must be a channel, so a misspelled option ends in the
      // channel error. The written order is kept because Run picks channels by index, low pitches
      // first.
      const auto channel = Integer(word);
      if (!channel || *channel < 11 || *channel > 19) return "key channels are 11..19";
      rule.channels.push_back(*channel);
    }
  }
  if (rule.channels.empty()) return "a player line needs key channels";
  return {};
}

}  // namespace

Result<ChartSource> ReadChartSource(const std::string& path) {
  using R = Result<ChartSource>;
  std::ifstream in(path);
  if (!in) return R::Fail(path + ": cannot be read");
  ChartSource source;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = path + ":" + std::to_string(number) + ": ";
    // Lines ending in CR LF keep the CR after getline. Reading by words skips it as white space,
    // but a head line would carry it into the chart.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string word;
    // A blank line yields no word, and word[0] is looked at only when there is one. Header text
    // such as "#TITLE" follows the word head, so it isn't taken for a comment.
    if (!(words >> word) || word[0] == '#') continue;
    if (word == "composition") {
      words >> source.composition_path;
      // For a source at songs/a.txt, "b.txt" becomes songs/b.txt. An absolute path replaces the
      // folder altogether.
      source.composition_path = (std::filesystem::path(path).parent_path() / source.composition_path).string();
    } else if (word == "chart") {
      words >> source.chart_name;
    } else if (word == "format") {
      std::string f;
      words >> f;
      if (f == "wav") source.format = KeySoundFormat::kWav;
      else if (f == "ogg") source.format = KeySoundFormat::kOgg;
      else if (f == "flac") source.format = KeySoundFormat::kFlac;
      else return R::Fail(where + "unknown format " + f);
    } else if (word == "prefix") {
      words >> source.prefix;
    } else if (word == "folder") {
      std::string track, folder;
      // One folder below the chart's: the chart names its sounds from there.
      if (!(words >> track >> folder) || folder.find_first_of("/\\") != std::string::npos || folder == "." ||
          folder == "..")
        return R::Fail(where + "folder TRACK NAME (one folder, no slashes)");
      source.folders.emplace_back(track, folder);
    } else if (word == "head") {
      std::string rest;
      std::getline(words, rest);
      const size_t text = rest.find_first_not_of(' ');
      // Spaces before the text go, those inside it stay. A bare head line adds an empty string,
      // which comes out as a blank line in the chart.
      source.head.push_back(text == std::string::npos ? std::string() : rest.substr(text));
    } else if (word == "player") {
      std::string track;
      words >> track;
      PlayerRule rule;
      if (const std::string error = ReadPlayer(words, rule); !error.empty()) return R::Fail(where + error);
      // rule.track is still -1 here; Run sets it on its own copy once the composition is loaded.
      source.players.emplace_back(track, rule);
    } else if (word == "longnotes") {
      std::string notation;
      words >> notation;
      const auto n = Notation(notation);
      if (!n) return R::Fail(where + "longnotes pairs|lnobj");
      // Only the default: a rule without its own notation looks it up when the notes are written,
      // so this line may stand before or after the player lines.
      source.long_notes = *n;
    } else if (word == "stop") {
      StopRule stop;
      if (!(words >> stop.bar >> stop.beat >> stop.length) || stop.bar < 0 || stop.beat < 0 || stop.length <= 0)
        return R::Fail(where + "stop BAR BEAT LENGTH");
      source.stops.push_back(stop);
    } else if (word == "warp") {
      WarpRule warp;
      std::string bpm;
      // The tempo is read as a word so that Number can refuse trailing characters and infinities.
      // It must be above 0 because ChartWarps::Seconds divides by it.
      if (!(words >> warp.bar >> warp.beat >> bpm >> warp.length) || warp.bar < 0 || warp.beat < 0 ||
          warp.length <= 0 || !Number(bpm) || *Number(bpm) <= 0)
        return R::Fail(where + "warp BAR BEAT BPM LENGTH");
      warp.bpm = *Number(bpm);
      // Tempo objects are keyed by chart tick, so of two warps starting on one beat the second
      // would overwrite the first one's tempo.
      for (const WarpRule& other : source.warps)
        if (other.bar == warp.bar && other.beat == warp.beat) return R::Fail(where + "one warp a beat");
      source.warps.push_back(warp);
    } else {
      return R::Fail(where + "unknown line " + word);
    }
  }
  // Lines may come in any order, so this waits for the end of the file and names no line.
  if (source.composition_path.empty() || source.chart_name.empty()) return R::Fail(path + ": needs composition and chart lines");
  return R::Ok(source);
}

}  // namespace tam::tools
