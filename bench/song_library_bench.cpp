// The library scan at start-up: 10,000 song files and 2,000 Be-Music Script charts in nested
// folders, made here, scanned as the select screen scans them, warm (the file cache holds them
// after the first pass) and cold (every file of the library dropped from the file cache before
// each scan); the songs alone also as the select screen lists them with its song list cache
// (SongScanListed*). Reports the time per scan and the peak resident memory, and fails unless
// every song and chart made is listed (and, listed, every song taken from the cache).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "song/bms/key_sound_library.h"
#include "song/bms_library.h"
#include "song/song_library.h"
#include "song/song_list_cache.h"
#include "song/tam_format.h"

namespace {

namespace fs = std::filesystem;

// 10 genres x 50 folders x 20 songs; the counters "songs" and "charts" should show these totals
// after a scan.
constexpr int kGenres = 10, kFoldersPerGenre = 50, kSongsPerFolder = 20;  // 10,000 songs
constexpr int kPacks = 20, kChartsPerPack = 100;                           // 2,000 charts

// The music of a song: a Standard MIDI File of one track, 1,000 notes (about 4 KB).
std::vector<uint8_t> SongMidi() {
  std::vector<uint8_t> track;
  for (int n = 0; n < 1000; ++n) {
    const uint8_t key = static_cast<uint8_t>(48 + n % 24);
    track.insert(track.end(), {0x00, 0x90, key, 100, 0x60, key, 0});  // running status: the note off as velocity 0
  }
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(track.size() >> shift));
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

// A song of realistic size (about 30 KB): three parts of 600 notes and the mix part.
std::vector<uint8_t> SongBytes(int number) {
  tam::TamInfo info;
  info.has_header = true;
  info.sequencer = "bench";
  info.title = "Song " + std::to_string(number);
  info.artist = "Artist " + std::to_string(number % 97);
  info.genre_index = static_cast<int16_t>(number % 10);
  info.length_ms = 90'000 + static_cast<uint32_t>(number % 60) * 1000;
  info.level = static_cast<int16_t>(1 + number % 9);
  std::vector<tam::TamTrackBlock> tracks(tam::kTrackSlots);
  for (int part : {0, 1, 2, tam::kMixSlot}) {
    tracks[static_cast<size_t>(part)].program_code = static_cast<uint32_t>(part * 8);
    for (int n = 0; n < 600; ++n) {
      tam::SongEvent e;
      e.start = 192u * static_cast<uint32_t>(n);
      e.length = 96;
      e.status = static_cast<uint8_t>(0x90 + part % 16);
      e.note = static_cast<uint8_t>(48 + n % 24);
      e.velocity = 100;
      tracks[static_cast<size_t>(part)].events.push_back(e);
    }
  }
  return tam::BuildTamFile(info, tracks, SongMidi());
}

// Differs between charts only in title and level (1..12); the 40 key sound lines and 60 measures
// are the same in each.
std::string ChartText(int number) {
  std::string text = "#PLAYER 1\n#GENRE Bench\n#TITLE Chart " + std::to_string(number) +
                     "\n#ARTIST Someone\n#BPM 140\n#PLAYLEVEL " + std::to_string(1 + number % 12) + "\n";
  for (int w = 1; w <= 40; ++w) {
    char line[32];
    std::snprintf(line, sizeof line, "#WAV%02d k%02d.wav\n", w, w);
    text += line;
  }
  for (int measure = 1; measure <= 60; ++measure) {
    char line[64];
    // The two lines take 36 characters with a three-digit measure, well within the buffer.
    std::snprintf(line, sizeof line, "#%03d11:0102030405060708\n#%03d01:0A0B\n", measure, measure);
    text += line;
  }
  return text;
}

class Library {
 public:
  Library() {
    const std::string& root = folder_.Root();
    int number = 0;
    for (int g = 0; g < kGenres; ++g) {
      for (int f = 0; f < kFoldersPerGenre; ++f) {
        const std::string folder = root + "Album/Genre" + std::to_string(g) + "/Folder" + std::to_string(f);
        fs::create_directories(folder);
        for (int s = 0; s < kSongsPerFolder; ++s, ++number) Write(folder + "/song" + std::to_string(s) + ".tam", SongBytes(number));
      }
    }
    const std::vector<uint8_t> key_sound(2000, 0);
    for (int p = 0, chart = 0; p < kPacks; ++p) {
      for (int c = 0; c < kChartsPerPack; ++c, ++chart) {
        const std::string folder = root + "BMAlbum/Pack" + std::to_string(p) + "/Tune" + std::to_string(c);
        fs::create_directories(folder);
        const std::string text = ChartText(chart);
        Write(folder + "/tune.bms", std::vector<uint8_t>(text.begin(), text.end()));
        for (int w = 1; w <= 4; ++w) Write(folder + "/k0" + std::to_string(w) + ".wav", key_sound);
      }
    }
  }
  const std::string& Root() const { return folder_.Root(); }
  // Drops every file of the library from the file cache (they are written and clean), so that
  // the next scan reads them from the disk.
  void DropFromFileCache() const {
    for (const auto& item : fs::recursive_directory_iterator(folder_.Root())) {
      if (!item.is_regular_file()) continue;
      const int fd = open(item.path().c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      fdatasync(fd);
      posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
      close(fd);
    }
  }

 private:
  static void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete when Write
    // returns. A failed write is not reported.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  tam::bench::ScratchFolder folder_{"tambala-library-bench-"};
};

// Linux gives ru_maxrss in KiB. It is a high-water mark of the whole process and does not fall
// when memory is freed.
long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Children are numbered from 1 and a null ends the walk. A folder adds what lies below it but not
// itself, so an empty one adds 0.
int CountSongs(tam::SongEntry& folder) {
  int count = 0;
  for (int n = 1; tam::SongEntry* e = tam::NthChild(folder, n); ++n) count += e->is_folder ? CountSongs(*e) : 1;
  return count;
}
int CountCharts(tam::BmsEntry& folder) {
  int count = 0;
  for (int n = 1; tam::BmsEntry* e = tam::NthChild(folder, n); ++n) count += e->is_folder ? CountCharts(*e) : 1;
  return count;
}

// The library, made once; the first scan also warms the file cache.
Library& TheLibrary() {
  static Library library;
  return library;
}

void LibraryScan(benchmark::State& state, bool cold) {
  Library& library = TheLibrary();
  const long before = PeakResidentKiB();
  int songs = 0, charts = 0;
  double held_mib = 0;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      library.DropFromFileCache();
      state.ResumeTiming();
    }
    const size_t heap_before = mallinfo2().uordblks;
    tam::KeySoundLibrary key_sounds;
    auto song_root = tam::ScanSongLibrary(library.Root(), {});
    tam::BmsScanContext bms_context;
    bms_context.library = &key_sounds;
    auto bms_root = tam::ScanBmsLibrary(library.Root(), bms_context);
    state.PauseTiming();
    held_mib = static_cast<double>(mallinfo2().uordblks - heap_before) / (1024.0 * 1024.0);
    songs = CountSongs(*song_root);
    charts = CountCharts(*bms_root);
    state.ResumeTiming();
    benchmark::DoNotOptimize(song_root.get());
    benchmark::DoNotOptimize(bms_root.get());
  }
  if (songs != kGenres * kFoldersPerGenre * kSongsPerFolder || charts != kPacks * kChartsPerPack) {
    state.SkipWithError(("listed " + std::to_string(songs) + " songs and " + std::to_string(charts) + " charts of " +
                         std::to_string(kGenres * kFoldersPerGenre * kSongsPerFolder) + " and " +
                         std::to_string(kPacks * kChartsPerPack))
                            .c_str());
    return;
  }
  state.counters["songs"] = songs;
  state.counters["charts"] = charts;
  state.counters["peak_rss_MiB"] = static_cast<double>(PeakResidentKiB()) / 1024.0;
  state.counters["peak_growth_MiB"] = static_cast<double>(PeakResidentKiB() - before) / 1024.0;
  state.counters["library_heap_MiB"] = held_mib;  // what the two finished trees hold
}

// The songs alone, as the song list reads them: warm, and cold; each file read, or (listed)
// taken from the song list cache an earlier scan wrote (the cache file is dropped from the file
// cache with the library, and every song must come from it).
enum class Listing { kRead, kFromCache };

void SongScan(benchmark::State& state, bool cold, Listing listing) {
  Library& library = TheLibrary();
  const std::string cache_file = library.Root() + "cache/" + tam::SongListCache::kFileName;
  std::error_code ignored;
  fs::remove(cache_file, ignored);
  if (listing == Listing::kFromCache) {  // the earlier scan that fills the cache
    tam::SongListCache cache(cache_file);
    tam::SongScanContext context;
    context.list_cache = &cache;
    tam::ScanSongLibrary(library.Root(), context);
    cache.Save();
  }
  int songs = 0;
  size_t from_cache = 0;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      library.DropFromFileCache();
      state.ResumeTiming();
    }
    std::unique_ptr<tam::SongEntry> song_root;
    if (listing == Listing::kFromCache) {
      tam::SongListCache cache(cache_file);
      cache.Load();
      tam::SongScanContext context;
      context.list_cache = &cache;
      song_root = tam::ScanSongLibrary(library.Root(), context);
      cache.Save();
      from_cache = cache.Hits();
    } else {
      song_root = tam::ScanSongLibrary(library.Root(), {});
    }
    state.PauseTiming();
    songs = CountSongs(*song_root);
    state.ResumeTiming();
  }
  constexpr int kSongs = kGenres * kFoldersPerGenre * kSongsPerFolder;
  if (songs != kSongs) {
    state.SkipWithError(("listed " + std::to_string(songs) + " songs of " + std::to_string(kSongs)).c_str());
    return;
  }
  if (listing == Listing::kFromCache && from_cache != static_cast<size_t>(kSongs)) {
    state.SkipWithError(("took " + std::to_string(from_cache) + " songs of " + std::to_string(kSongs) +
                         " from the song list cache").c_str());
    return;
  }
  state.counters["songs"] = songs;
  state.counters["from_cache"] = static_cast<double>(from_cache);
}

void BM_LibraryScan(benchmark::State& state) { LibraryScan(state, false); }
void BM_LibraryScanCold(benchmark::State& state) { LibraryScan(state, true); }
void BM_SongScanWarm(benchmark::State& state) { SongScan(state, false, Listing::kRead); }
void BM_SongScanCold(benchmark::State& state) { SongScan(state, true, Listing::kRead); }
void BM_SongScanListedWarm(benchmark::State& state) { SongScan(state, false, Listing::kFromCache); }
void BM_SongScanListedCold(benchmark::State& state) { SongScan(state, true, Listing::kFromCache); }
BENCHMARK(BM_LibraryScan)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LibraryScanCold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SongScanWarm)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SongScanCold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SongScanListedWarm)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SongScanListedCold)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
