// The library scan at start-up: 10,000 song files and 2,000 Be-Music Script charts in nested
// folders, made here, scanned as the select screen scans them (warm file cache after the first
// pass). Reports the time per scan and the peak resident memory.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "song/bms/key_sound_library.h"
#include "song/bms_library.h"
#include "song/song_library.h"
#include "song/tam_format.h"

namespace {

namespace fs = std::filesystem;

constexpr int kGenres = 10, kFoldersPerGenre = 50, kSongsPerFolder = 20;  // 10,000 songs
constexpr int kPacks = 20, kChartsPerPack = 100;                           // 2,000 charts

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
  return tam::BuildTamFile(info, tracks, std::vector<uint8_t>(4000, 0));
}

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

 private:
  static void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  tam::bench::ScratchFolder folder_{"tambala-library-bench-"};
};

long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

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

void BM_LibraryScan(benchmark::State& state) {
  static Library library;  // made once; the first scan also warms the file cache
  const long before = PeakResidentKiB();
  int songs = 0, charts = 0;
  double held_mib = 0;
  for (auto _ : state) {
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
  state.counters["songs"] = songs;
  state.counters["charts"] = charts;
  state.counters["peak_rss_MiB"] = static_cast<double>(PeakResidentKiB()) / 1024.0;
  state.counters["peak_growth_MiB"] = static_cast<double>(PeakResidentKiB() - before) / 1024.0;
  state.counters["library_heap_MiB"] = held_mib;  // what the two finished trees hold
}
BENCHMARK(BM_LibraryScan)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
