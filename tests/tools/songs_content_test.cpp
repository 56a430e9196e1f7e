// The songs that ship with the game (content/songs): the list the build reads, and what makes
// each arrangement fit to play on seven lanes: its length, its parts, how dense and how wide
// (chords) each playable line gets, and that the list's promises (tempo changes, held notes,
// ranking songs, several genres and levels) are kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

#include "audio/composition.h"
#include "audio/composition_events.h"
#include "audio/composition_smf.h"
#include "common/text_lines.h"
#include "tools/tool_test_files.h"

namespace tam::tools {
namespace {

// The most notes a second that any one line may ask for (the hardest level).
constexpr int kMaxOnsetsPerSecond = 8;
// The most notes a playable line may start at once.
constexpr size_t kMaxChord = 3;
// Notes this long (file ticks, 768 a quarter) become hold notes.
constexpr int64_t kHoldTicks = 1152;

struct SongLine {
  std::string tune, name, folder, title, artist;
  int genre = -1, level = 0, ranking = -1;
  std::string maker;
  std::vector<int> codes;
  std::vector<int> mix;  // 1-based channels
};

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<int> Numbers(const std::string& text, char separator) {
  std::vector<int> out;
  std::stringstream stream(text);
  std::string item;
  while (std::getline(stream, item, separator)) {
    item = Trim(item);
    if (item.empty()) continue;
    auto n = ParseInteger(item);
    out.push_back(n ? *n : -1000);
  }
  return out;
}

std::vector<SongLine> ReadSongList() {
  auto text = ReadTextFile(testing::SourcePath("content/songs/songs.txt"));
  EXPECT_TRUE(text);
  std::vector<SongLine> songs;
  if (!text) return songs;
  std::stringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream fields(line);
    std::string field;
    while (std::getline(fields, field, '|')) f.push_back(Trim(field));
    EXPECT_EQ(f.size(), 11u) << line;
    if (f.size() != 11) continue;
    SongLine s;
    s.tune = f[0];
    s.name = f[1];
    s.folder = f[2];
    s.title = f[3];
    s.artist = f[4];
    s.genre = ParseInteger(f[5]).value_or(-1);
    s.level = ParseInteger(f[6]).value_or(0);
    s.maker = f[7];
    s.ranking = ParseInteger(f[8]).value_or(-1);
    s.codes = Numbers(f[9], ' ');
    s.mix = Numbers(f[10], ',');
    songs.push_back(s);
  }
  return songs;
}

bool IsPlainName(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_';
  });
}

TEST(SongListTest, EightSongsOfSeveralGenresAndLevelsWithTwoRankingSongs) {
  const auto songs = ReadSongList();
  EXPECT_GE(songs.size(), 8u);
  std::set<int> genres, levels;
  std::set<std::string> names, folders;
  int ranking = 0;
  for (const auto& s : songs) {
    SCOPED_TRACE(s.name);
    EXPECT_TRUE(IsPlainName(s.name));
    EXPECT_LT(s.name.size(), 32u);
    EXPECT_TRUE(names.insert(s.name).second) << "names are unique";
    EXPECT_TRUE(IsPlainName(s.folder));
    folders.insert(s.folder);
    for (const auto* text : {&s.title, &s.artist, &s.maker}) {
      EXPECT_FALSE(text->empty());
      EXPECT_LE(text->size(), 63u);
      EXPECT_EQ(text->find(';'), std::string::npos) << "a ';' would split the build's argument";
    }
    EXPECT_EQ(s.maker, "Brasswood Studio");
    EXPECT_GE(s.genre, 0);
    EXPECT_LE(s.genre, 9);
    EXPECT_GE(s.level, 1);
    EXPECT_LE(s.level, 10);
    EXPECT_TRUE(s.ranking == 0 || s.ranking == 1);
    ASSERT_EQ(s.codes.size(), 3u);
    for (int c : s.codes) {
      EXPECT_GE(c, -128);
      EXPECT_LE(c, 127);
    }
    EXPECT_FALSE(s.mix.empty());
    for (int c : s.mix) {
      EXPECT_GE(c, 1);
      EXPECT_LE(c, 16);
    }
    genres.insert(s.genre);
    levels.insert(s.level);
    ranking += s.ranking;
  }
  EXPECT_GE(genres.size(), 5u);
  EXPECT_GE(ranking, 2);
  EXPECT_GE(folders.size(), 2u);
  ASSERT_FALSE(levels.empty());
  EXPECT_LE(*levels.begin(), 2) << "an easy song";
  EXPECT_GE(*levels.rbegin(), 8) << "a hard song";
}

// One playable line: the start ticks of its notes with how many notes start there.
struct Line {
  std::map<int64_t, size_t> starts;
  size_t holds = 0;
};

// The most starts within any one second.
int PeakOnsets(const Composition& song, const Line& line) {
  std::vector<double> times;
  for (const auto& [tick, count] : line.starts) times.push_back(TickToSeconds(song, tick));
  int peak = 0;
  size_t first = 0;
  for (size_t i = 0; i < times.size(); ++i) {
    while (times[i] - times[first] >= 1.0) ++first;
    peak = std::max(peak, static_cast<int>(i - first + 1));
  }
  return peak;
}

size_t WidestChord(const Line& line) {
  size_t widest = 0;
  for (const auto& [tick, count] : line.starts) widest = std::max(widest, count);
  return widest;
}

TEST(SongListTest, EveryArrangementFitsSevenLanes) {
  int with_tempo_changes = 0;
  int with_holds = 0;
  for (const auto& entry : ReadSongList()) {
    SCOPED_TRACE(entry.tune);
    const std::string path = testing::SourcePath("content/songs/" + entry.tune);
    auto text = ReadTextFile(path);
    ASSERT_TRUE(text) << path;
    EXPECT_NE(text->find("Source and licence:"), std::string::npos) << "the header names source and licence";
    EXPECT_NE(text->find(entry.title), std::string::npos) << "the header names the title";
    auto song = ParseComposition(*text, path);
    ASSERT_TRUE(song) << song.Error();
    EXPECT_FALSE(song->loop);
    auto list = ExpandComposition(*song);
    ASSERT_TRUE(list) << list.Error();
    ASSERT_TRUE(CompositionToSmf(*song));

    const double seconds = TickToSeconds(*song, list->length);
    EXPECT_GE(seconds, 60.0);
    EXPECT_LE(seconds, 180.0);
    if (!song->tempo_changes.empty()) ++with_tempo_changes;

    // Each track with notes is a part the player can choose; the mix part merges channels.
    std::map<int, Line> parts;    // by track
    std::map<int, Line> mix;      // one entry: the merged mix channels
    std::map<std::pair<int, int>, int64_t> open;  // (channel, key) -> start
    std::set<int> sounding_channels;                // 1-based
    for (const auto& e : list->events) {
      if (e.kind == MidiEventKind::kNoteOn) sounding_channels.insert(e.channel + 1);
      const bool in_mix = std::find(entry.mix.begin(), entry.mix.end(), e.channel + 1) != entry.mix.end();
      if (e.kind == MidiEventKind::kNoteOn) {
        ++parts[e.track].starts[e.tick];
        if (in_mix) ++mix[0].starts[e.tick];
        open[{e.channel, e.data1}] = e.tick;
      } else if (e.kind == MidiEventKind::kNoteOff && e.channel != 9) {
        const int64_t start = open[{e.channel, e.data1}];
        const int64_t file_ticks = (e.tick - start) * kSmfTicksPerQuarter / kTicksPerQuarter;
        if (file_ticks >= kHoldTicks) ++parts[e.track].holds;
      }
    }
    EXPECT_GE(parts.size(), 3u);
    EXPECT_LE(parts.size(), 8u);
    size_t holds = 0;
    for (const auto& [track, line] : parts) {
      SCOPED_TRACE(song->tracks[track].name);
      EXPECT_LE(PeakOnsets(*song, line), kMaxOnsetsPerSecond);
      EXPECT_LE(WidestChord(line), kMaxChord);
      holds += line.holds;
    }
    if (holds > 0) ++with_holds;
    ASSERT_EQ(mix.size(), 1u) << "the mix channels have notes";
    EXPECT_LE(PeakOnsets(*song, mix[0]), kMaxOnsetsPerSecond) << "mix part";
    EXPECT_LE(WidestChord(mix[0]), kMaxChord) << "mix part";
    for (int channel : entry.mix) {
      EXPECT_NE(channel, 10) << "the mix is drawn from tuned parts";
      EXPECT_TRUE(sounding_channels.count(channel)) << "mix channel " << channel << " has notes";
    }
  }
  EXPECT_GE(with_tempo_changes, 2);
  EXPECT_GE(with_holds, 2);
}

}  // namespace
}  // namespace tam::tools
