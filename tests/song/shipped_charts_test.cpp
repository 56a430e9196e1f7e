// The Be-Music Script charts that ship in the program directory's BMAlbum (content/bms): each
// reads as the song list and the loading stage read it, every key sound it plays is a file the
// build wrote (16-bit PCM WAV at 44100 Hz, Ogg Vorbis or FLAC), all five keys and the turntable
// have notes, each is a whole song of 60 to 150 seconds, and the library scan lists each chart
// once, in the folder above its song folder. Between them they use long notes, tempo changes, a
// stop, keys 6 and 7 of a seven-key chart (played as background here) and all three formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "song/bms/key_sound_library.h"
#include "song/bms_library.h"
#include "song/song_library.h"
#include "song/sorted_tree.h"

namespace tam {
namespace {

namespace fs = std::filesystem;

const fs::path kAlbum = fs::path(TAMBALA_DATA_DIR) / "BMAlbum";

std::vector<std::string> ShippedCharts() {
  std::vector<std::string> charts;
  if (!fs::exists(kAlbum)) return charts;
  for (const auto& entry : fs::recursive_directory_iterator(kAlbum)) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".bms" || ext == ".bme")) charts.push_back(entry.path().string());
  }
  std::sort(charts.begin(), charts.end());
  return charts;
}

// The format fields of a RIFF WAVE file's "fmt " chunk; all zero when there is none.
struct WavFormat {
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  uint32_t data_bytes = 0;
};

WavFormat ReadWavFormat(const std::string& path) {
  WavFormat out;
  std::ifstream in(path, std::ios::binary);
  char riff[12] = {};
  if (!in.read(riff, 12) || std::string(riff, 4) != "RIFF" || std::string(riff + 8, 4) != "WAVE") return out;
  auto u16 = [](const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); };
  auto u32 = [](const unsigned char* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; };
  unsigned char head[8];
  while (in.read(reinterpret_cast<char*>(head), 8)) {
    const std::string id(reinterpret_cast<char*>(head), 4);
    const uint32_t size = u32(head + 4);
    if (id == "fmt " && size >= 16) {
      unsigned char fmt[16];
      if (!in.read(reinterpret_cast<char*>(fmt), 16)) return out;
      out.format = u16(fmt);
      out.channels = u16(fmt + 2);
      out.rate = u32(fmt + 4);
      out.bits = u16(fmt + 14);
      in.seekg(size - 16 + (size & 1), std::ios::cur);
    } else if (id == "data") {
      out.data_bytes = size;
      return out;
    } else {
      in.seekg(size + (size & 1), std::ios::cur);
    }
  }
  return out;
}

TEST(ShippedChartsTest, EveryChartReadsAndPlaysOnlyKeySoundsThatExist) {
  const std::vector<std::string> charts = ShippedCharts();
  ASSERT_GE(charts.size(), 3u) << "the build makes the charts in " << kAlbum;
  std::set<std::string> all_formats;
  int with_long_notes = 0, with_tempo_and_stop = 0, with_keys_6_7 = 0;
  for (const std::string& path : charts) {
    SCOPED_TRACE(path);
    KeySoundLibrary library;
    library.SeedRandom(1);
    int long_notes = 0, tempo_changes = 0;

    // As the song list reads it: the header only.
    library.Reset();
    ASSERT_EQ(library.ReadHeader(path), 0);
    EXPECT_FALSE(library.Title().empty());
    EXPECT_FALSE(library.Artist().empty());
    EXPECT_FALSE(library.Genre().empty());
    EXPECT_EQ(library.PlayMode(), 1);
    EXPECT_GT(library.Level(), 0);
    EXPECT_GE(library.Tempo(), 60);
    EXPECT_EQ(library.IsWAV(), 1);

    // As the loading stage reads it: the whole chart and its key sounds.
    library.Reset();
    ASSERT_EQ(library.Open(path), 0);
    EXPECT_EQ(library.SkippedLines(), 0u);
    ASSERT_GT(library.EventCount(), 0);
    int used = 0;
    std::set<std::string> formats;
    for (int n = 0; n <= 255; ++n) {
      if (!library.KeySoundUsed(n)) continue;
      ++used;
      const std::string& sound = library.KeySoundPath(n);
      ASSERT_FALSE(sound.empty()) << "key sound " << n << " is missing";
      const std::string ext = fs::path(sound).extension().string();
      formats.insert(ext);
      if (ext == ".wav") {
        const WavFormat wav = ReadWavFormat(sound);
        EXPECT_EQ(wav.format, 1) << sound << ": PCM";
        EXPECT_EQ(wav.bits, 16) << sound;
        EXPECT_EQ(wav.rate, 44100u) << sound;
        EXPECT_GT(wav.data_bytes, 0u) << sound;
        // One note with its ring-out: held notes of a slow tune last a few seconds.
        EXPECT_LT(wav.data_bytes, 44100u * 2 * 2 * 10) << sound << ": a key sound is one note";
      } else {
        EXPECT_TRUE(ext == ".ogg" || ext == ".flac") << sound;
        EXPECT_GT(fs::file_size(sound), 0u) << sound;
      }
    }
    // Each note of the music has its own sample, as real charts have.
    EXPECT_GE(used, 50);
    EXPECT_LT(used, 255) << "within the key sound numbers of every library";

    // Every key and the turntable (library channels 11..16, and 18, 19 on a seven-key chart) have
    // notes, and every event plays a key sound the loading stage will load.
    std::map<int, int> per_channel;
    int last_time = 0;
    for (int i = 0; i < library.EventCount(); ++i) {
      const int channel = library.EventChannel(i);
      EXPECT_GE(library.EventTime(i), last_time) << "event " << i;
      last_time = library.EventTime(i);
      if (channel == 3) {
        ++tempo_changes;
        continue;
      }
      if (library.EventEndTime(i) > library.EventTime(i)) ++long_notes;
      ++per_channel[channel];
      EXPECT_TRUE(channel == 1 || (channel >= 11 && channel <= 16) || channel == 18 || channel == 19)
          << "channel " << channel;
      EXPECT_EQ(library.KeySoundUsed(library.EventValue(i)), 1) << "event " << i;
    }
    for (int channel = 11; channel <= 16; ++channel) EXPECT_GT(per_channel[channel], 0) << "channel " << channel;
    const bool seven_keys = library.Keys() == bms::ChartKeys::kSeven;
    if (seven_keys) {
      for (int channel : {18, 19}) EXPECT_GT(per_channel[channel], 0) << "channel " << channel;
    }
    // A whole song: 60 to 150 seconds at the starting tempo (768 ticks a beat; the tempo
    // changes of the charts stay within a fifth of it).
    const double seconds = last_time / 768.0 * 60.0 / library.Tempo();
    EXPECT_GE(seconds, 60.0);
    EXPECT_LE(seconds, 150.0);

    // What the chart text holds beyond the library's events: stops, keys 6 and 7.
    std::ifstream text_in(path);
    const std::string text((std::istreambuf_iterator<char>(text_in)), std::istreambuf_iterator<char>());
    const bool has_stop = text.find("#STOP01") != std::string::npos;
    const bool has_keys_6_7 = text.find("18:") != std::string::npos && text.find("19:") != std::string::npos;
    EXPECT_EQ(formats.size(), 1u) << "one format a chart";
    if (formats.size() == 1) all_formats.insert(*formats.begin());
    if (long_notes > 0) ++with_long_notes;
    if (tempo_changes > 0 && has_stop) ++with_tempo_and_stop;
    EXPECT_EQ(has_keys_6_7, seven_keys);
    if (has_keys_6_7) {
      ++with_keys_6_7;
      EXPECT_EQ(fs::path(path).extension(), ".bme") << "a seven-key chart";
    }
  }
  EXPECT_GE(with_long_notes, 1);
  EXPECT_GE(with_tempo_and_stop, 1);
  EXPECT_GE(with_keys_6_7, 1) << "a seven-key chart";
  EXPECT_EQ(all_formats, (std::set<std::string>{".wav", ".ogg", ".flac"}));
}

void CollectListed(BmsEntry& folder, std::map<std::string, std::vector<std::string>>& listed_in,
                   std::vector<int>& scripts_per_folder) {
  int scripts = 0;
  for (int n = 1; BmsEntry* e = NthChild(folder, n); ++n) {
    if (e->is_folder) {
      CollectListed(*e, listed_in, scripts_per_folder);
    } else {
      listed_in[fs::path(e->path).lexically_normal().string()].push_back(fs::path(folder.path).lexically_normal().string());
      ++scripts;
    }
  }
  scripts_per_folder.push_back(scripts);
}

TEST(ShippedChartsTest, TheScanListsEachChartOnceInTheFolderAboveItsSongFolder) {
  const std::vector<std::string> charts = ShippedCharts();
  ASSERT_FALSE(charts.empty());
  KeySoundLibrary library;
  BmsScanContext context;
  context.library = &library;
  std::unique_ptr<BmsEntry> root = ScanBmsLibrary(std::string(TAMBALA_DATA_DIR) + "/", context);
  ASSERT_TRUE(root);

  std::map<std::string, std::vector<std::string>> listed_in;
  std::vector<int> scripts_per_folder;
  CollectListed(*root, listed_in, scripts_per_folder);
  EXPECT_EQ(listed_in.size(), charts.size());
  for (const std::string& chart : charts) {
    const fs::path normal = fs::path(chart).lexically_normal();
    const auto found = listed_in.find(normal.string());
    ASSERT_NE(found, listed_in.end()) << chart << " is not listed";
    ASSERT_EQ(found->second.size(), 1u) << chart;
    EXPECT_EQ(found->second[0], normal.parent_path().parent_path().string()) << chart;
  }
  // One folder (a pack) lists more than one song.
  EXPECT_GE(*std::max_element(scripts_per_folder.begin(), scripts_per_folder.end()), 2);
}

}  // namespace
}  // namespace tam
