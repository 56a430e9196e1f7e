// The chart library scan of the select screen over 10,000 charts in 100 song folders (made
// here, Shift_JIS and ASCII headers, 20..120 key sounds each): without the chart cache, with a
// cold one (every chart read, the cache file written) and with a warm one (the cache file read,
// every chart only stat'ed). The file cache is warm in all three.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quiet_stdout.h"
#include "song/bms/key_sound_library.h"
#include "song/bms_library.h"
#include "song/chart_header_cache.h"
#include "song/sorted_tree.h"

namespace {

namespace fs = std::filesystem;

const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
std::string Def(int d) { return {kDigits[d / 36], kDigits[d % 36]}; }

// An ordinary chart: a header in ASCII or Shift_JIS, 20..120 key sounds, 32..95 measures.
std::string OrdinaryChart(int n) {
  std::string s = "*---------------------- HEADER FIELD\n#PLAYER 1\n";
  s += "#GENRE " + std::string(n % 3 ? "Trance" : "\x83\x67\x83\x89\x83\x93\x83\x58") + "\n";
  s += "#TITLE Song " + std::to_string(n) + (n % 2 ? " \x83\x65\x83\x58\x83\x67" : "") + "\n";
  s += "#ARTIST Artist " + std::to_string(n % 97) + "\n#BPM " + std::to_string(90 + n % 120) + "\n";
  s += "#PLAYLEVEL " + std::to_string(1 + n % 12) + "\n#RANK 2\n#TOTAL 250\n";
  const int sounds = 20 + n % 100;
  for (int d = 1; d <= sounds; ++d) s += "#WAV" + Def(d) + " sound" + std::to_string(d) + ".wav\n";
  const int measures = 32 + n % 64;
  for (int m = 1; m <= measures; ++m) {
    char line[16];
    for (const char* channel : {"01", "11", "12", "13", "14", "15", "16"}) {
      std::snprintf(line, sizeof line, "#%03d%s:", m, channel);
      s += line;
      for (int i = 0; i < 16; ++i) s += ((m + i + channel[1]) % 3 == 0) ? Def(1 + i % sounds) : "00";
      s += "\n";
    }
  }
  return s;
}

// <root>/BMAlbum/Pack<p>/Song<s>/chart<c>.bms: 10 packs of 10 song folders of 100 charts, each
// song folder with ten of its key sounds (as .ogg).
class Library {
 public:
  Library() {
    std::string pattern = (fs::temp_directory_path() / "tambala-chart-scan-bench-XXXXXX").string();
    root_ = std::string(mkdtemp(pattern.data())) + "/";
    for (int song = 0; song < 100; ++song) {
      const fs::path dir = fs::path(root_) / "BMAlbum" / ("Pack" + std::to_string(song / 10)) / ("Song" + std::to_string(song));
      fs::create_directories(dir);
      for (int k = 1; k <= 10; ++k) std::ofstream(dir / ("sound" + std::to_string(k) + ".ogg")) << "OggS";
      for (int c = 0; c < 100; ++c) std::ofstream(dir / ("chart" + std::to_string(c) + ".bms")) << OrdinaryChart(song * 100 + c);
    }
  }
  ~Library() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const std::string& Root() const { return root_; }
  std::string CacheFile() const { return root_ + "cache/tambala/charts.cache"; }

 private:
  std::string root_;
};

Library& TheLibrary() {
  static Library library;
  return library;
}

int CountCharts(tam::BmsEntry& folder) {
  if (!folder.children) return 0;
  std::vector<tam::BmsEntry*> entries;
  folder.children->Begin(tam::SortedTree<tam::BmsEntry>::Order::kInOrder);
  while (tam::BmsEntry* e = folder.children->Next()) entries.push_back(e);
  int count = 0;
  for (tam::BmsEntry* e : entries) count += e->is_folder ? CountCharts(*e) : 1;
  return count;
}

enum class Cache { kNone, kCold, kWarm };

using tam::bench::QuietStdout;

void Scan(benchmark::State& state, Cache kind) {
  Library& library = TheLibrary();
  int charts = 0;
  {
    // Warms the file cache (and, for the warm case, writes the cache file).
    QuietStdout quiet;
    tam::KeySoundLibrary key_sounds;
    tam::ChartHeaderCache cache(library.CacheFile());
    tam::BmsScanContext context;
    context.library = &key_sounds;
    context.cache = &cache;
    auto root = tam::ScanBmsLibrary(library.Root(), context);
    cache.Save();
  }
  for (auto _ : state) {
    if (kind == Cache::kCold) {
      state.PauseTiming();
      std::remove(library.CacheFile().c_str());
      state.ResumeTiming();
    }
    QuietStdout quiet;
    tam::KeySoundLibrary key_sounds;
    tam::ChartHeaderCache cache(library.CacheFile());
    tam::BmsScanContext context;
    context.library = &key_sounds;
    if (kind != Cache::kNone) {
      cache.Load();
      context.cache = &cache;
    }
    auto root = tam::ScanBmsLibrary(library.Root(), context);
    if (kind != Cache::kNone) cache.Save();
    state.PauseTiming();
    charts = CountCharts(*root);
    root.reset();  // the tree's destruction is not part of the scan
    if (kind == Cache::kWarm && cache.Hits() != 10'000) state.SkipWithError("the warm cache did not answer");
    state.ResumeTiming();
  }
  if (charts != 10'000) state.SkipWithError("not every chart was listed");
  state.counters["charts"] = charts;
}

void BM_ChartScanWithoutCache(benchmark::State& state) { Scan(state, Cache::kNone); }
void BM_ChartScanColdCache(benchmark::State& state) { Scan(state, Cache::kCold); }
void BM_ChartScanWarmCache(benchmark::State& state) { Scan(state, Cache::kWarm); }
BENCHMARK(BM_ChartScanWithoutCache)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ChartScanColdCache)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ChartScanWarmCache)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
