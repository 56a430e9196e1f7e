#include "song/chart_header_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/byte_io.h"
#include "song/bms/key_sound_library.h"
#include "song/bms_library.h"
#include "song/sorted_tree.h"
#include "tools/tool_test_files.h"

namespace tam {
namespace {

namespace fs = std::filesystem;

// What a scan listed of one chart.
using Listed = std::tuple<std::string, std::string, std::string, int, int, int, int>;  // title, artist, genre, level, mode, wav, midi

class ChartCacheScan : public ::testing::Test {
 protected:
  std::string Album() const { return dir_.Path("BMAlbum"); }
  std::string CacheFile() const { return dir_.Path("cache/tambala/charts.cache"); }
  std::string Write(const std::string& relative, const std::string& text) {
    const std::string path = Album() + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string Chart(const std::string& relative, const std::string& title, int level = 3) {
    return Write(relative, "#PLAYER 1\n#GENRE Test\n#TITLE " + title + "\n#ARTIST Someone\n#PLAYLEVEL " +
                               std::to_string(level) + "\n#WAV01 kick.wav\n#00111:01\n");
  }
  // Scans BMAlbum with a cache read from the cache file (saved afterwards), or with none.
  std::map<std::string, Listed> Scan(bool with_cache, size_t* hits = nullptr) {
    fs::create_directories(Album());
    KeySoundLibrary library;
    ChartHeaderCache cache(CacheFile());
    BmsScanContext context;
    context.library = &library;
    if (with_cache) {
      cache.Load();
      context.cache = &cache;
    }
    BmsEntry root;
    root.is_folder = 1;
    ScanBmsFolder(root, {1, Album()}, context);
    if (with_cache) {
      EXPECT_TRUE(cache.Save());
    }
    if (hits) *hits = cache.Hits();
    std::map<std::string, Listed> listed;
    Collect(root, listed);
    return listed;
  }
  static void Collect(BmsEntry& folder, std::map<std::string, Listed>& listed) {
    for (int n = 1; BmsEntry* e = NthChild(folder, n); ++n) {
      if (e->is_folder) {
        Collect(*e, listed);
      } else {
        listed[e->path] = {e->title, e->artist, e->genre, e->level, e->play_mode, e->has_wav, e->has_midi};
      }
    }
  }
  // Sets a file's modification time back to `when` (so a same-sized rewrite keeps its stamp).
  static void SetModified(const std::string& path, const timespec& when) {
    const timespec times[2] = {when, when};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  static timespec Modified(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mtim;
  }

  tools::testing::TempDir dir_;
};

TEST_F(ChartCacheScan, CachedScanListsWhatAReadingScanLists) {
  Chart("Pack/Tune/tune.bms", "Tune", 4);
  Write("Pack/Tune/kick.wav", "RIFF");
  Chart("Pack/Other/other.bme", "Other", 9);
  Write("Pack/Other/song.mid", "MThd");
  Write("Pack/Other/midi.bms", "#TITLE Midi\n#MIDIFILE song.mid\n#PLAYER 3\n");
  Write("Pack/Other/words.bms", "just words\n");  // refused by the library
  Chart("Pack/\xED\x95\x9C/sjis.bms", "\x83\x65\x83\x58\x83\x67");
  const auto reading = Scan(false);
  ASSERT_EQ(reading.size(), 4u);
  size_t hits = 0;
  EXPECT_EQ(Scan(true, &hits), reading);  // cold: every chart read and kept
  EXPECT_EQ(hits, 0u);
  EXPECT_EQ(Scan(true, &hits), reading);  // warm: every chart from the cache, the refused one too
  EXPECT_EQ(hits, 5u);
}

TEST_F(ChartCacheScan, UnchangedChartIsNotReadAgainAndAChangedOneIs) {
  const std::string same = Chart("Pack/A/a.bms", "Alpha");
  const std::string changed = Chart("Pack/B/b.bms", "Bravo");
  const std::string touched = Chart("Pack/C/c.bms", "Charlie");
  Scan(true);
  // The same size and modification time: the cache answers, so the old title shows.
  const timespec kept = Modified(same);
  Chart("Pack/A/a.bms", "Omega");
  SetModified(same, kept);
  // Another size: read again.
  Chart("Pack/B/b.bms", "Bravo Two");
  // The same size, another modification time: read again.
  const timespec before = Modified(touched);
  Chart("Pack/C/c.bms", "Charly!");
  SetModified(touched, {before.tv_sec + 5, before.tv_nsec});
  size_t hits = 0;
  auto listed = Scan(true, &hits);
  EXPECT_EQ(std::get<0>(listed[same]), "Alpha");
  EXPECT_EQ(std::get<0>(listed[changed]), "Bravo Two");
  EXPECT_EQ(std::get<0>(listed[touched]), "Charly!");
  EXPECT_EQ(hits, 1u);
  // The refreshed entries were written back: the next scan answers all three from the cache.
  listed = Scan(true, &hits);
  EXPECT_EQ(hits, 3u);
  EXPECT_EQ(std::get<0>(listed[changed]), "Bravo Two");
}

TEST_F(ChartCacheScan, KeySoundsAddedBesideAChartAreSeen) {
  const std::string chart = Chart("Pack/A/a.bms", "Alpha");
  EXPECT_EQ(std::get<5>(Scan(true)[chart]), 0);
  Write("Pack/A/kick.ogg", "OggS");  // the chart's kick.wav, converted
  EXPECT_EQ(std::get<5>(Scan(true)[chart]), 1);
}

TEST_F(ChartCacheScan, DamagedCacheFileIsIgnoredAndRewritten) {
  const std::string chart = Chart("Pack/A/a.bms", "Alpha");
  Scan(true);
  const auto good = platform::ReadWholeFile(CacheFile());
  ASSERT_TRUE(good && good->size() > 40);
  // Keep a stale title in the file, then damage it: a damaged file must not be believed.
  const timespec kept = Modified(chart);
  Chart("Pack/A/a.bms", "Omega");
  SetModified(chart, kept);
  struct Damage {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> flipped = *good;
  flipped[flipped.size() / 2] ^= 0x20;
  std::vector<uint8_t> longer = *good;
  longer.push_back(0);
  const Damage damages[] = {
      {"empty", {}},
      {"cut", std::vector<uint8_t>(good->begin(), good->begin() + static_cast<long>(good->size() / 2))},
      {"flipped", flipped},
      {"longer", longer},
      {"not a cache", {'h', 'e', 'l', 'l', 'o'}},
  };
  for (const Damage& d : damages) {
    ASSERT_TRUE(platform::WriteFileAtomically(CacheFile(), d.bytes)) << d.name;
    size_t hits = 0;
    EXPECT_EQ(std::get<0>(Scan(true, &hits)[chart]), "Omega") << d.name;
    EXPECT_EQ(hits, 0u) << d.name;
    // Rewritten whole: the next scan is answered from it.
    Scan(true, &hits);
    EXPECT_EQ(hits, 1u) << d.name;
    ASSERT_TRUE(platform::WriteFileAtomically(CacheFile(), *good));
  }
  // A cache file that cannot be read as a file (a folder in its place) leaves the scan working.
  fs::remove(CacheFile());
  fs::create_directories(CacheFile());
  EXPECT_EQ(std::get<0>(Scan(false)[chart]), "Omega");
  ChartHeaderCache cache(CacheFile());
  EXPECT_FALSE(cache.Load());
}

TEST_F(ChartCacheScan, RemovedChartsLeaveTheCache) {
  Chart("Pack/A/a.bms", "Alpha");
  const std::string gone = Chart("Pack/B/b.bms", "Bravo");
  Scan(true);
  fs::remove(gone);
  Scan(true);
  ChartHeaderCache cache(CacheFile());
  ASSERT_TRUE(cache.Load());
  EXPECT_EQ(cache.Size(), 1u);
}

TEST(ChartCacheFile, EncodedEntriesDecodeAndEveryCutIsRefused) {
  std::vector<ChartCacheEntry> entries(2);
  entries[0] = {"/a/b.bms", {123, 456789, -1}, {false, 7, 1, 1, 0, "Artist", "Genre", "Title \xE2\x98\x85"}};
  entries[1] = {"/a/c.bms", {0, 0, 0}, {true, 0, 0, 0, 0, "", "", ""}};
  const std::vector<uint8_t> bytes = EncodeChartCache(entries);
  EXPECT_EQ(DecodeChartCache(bytes), entries);
  for (size_t n = 0; n < bytes.size(); ++n)
    EXPECT_FALSE(DecodeChartCache(std::span(bytes).first(n))) << n;
  EXPECT_EQ(DecodeChartCache(EncodeChartCache({})), std::vector<ChartCacheEntry>{});
}

TEST(ChartCacheFile, LivesInThePlayersCacheFolder) {
  const char* saved = std::getenv("XDG_CACHE_HOME");
  const std::string restore = saved ? saved : "";
  setenv("XDG_CACHE_HOME", "/some/cache", 1);
  EXPECT_EQ(ChartHeaderCache::FileFor("tambala-easy"), "/some/cache/tambala-easy/charts.cache");
  if (saved) setenv("XDG_CACHE_HOME", restore.c_str(), 1);
  else unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace tam
