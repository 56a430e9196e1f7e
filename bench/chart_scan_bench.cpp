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

#include "ordinary_chart.h"
#include "scratch_folder.h"
#include "song/bms/key_sound_library.h"
#include "song/bms_library.h"
#include "song/chart_header_cache.h"
#include "song/sorted_tree.h"

namespace {

namespace fs = std::filesystem;

using tam::bench::Def;

// An ordinary chart: a header in ASCII or Shift_JIS, 20..120 key sounds, 32..95 measures.
std::string OrdinaryChart(int n) {
  std::string s = tam::bench::OrdinaryChartHeader(n);
  const int sounds = tam::bench::OrdinaryChartSounds(n);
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
    for (int song = 0; song < 100; ++song) {
      const fs::path dir = fs::path(Root()) / "BMAlbum" / ("Pack" + std::to_string(song / 10)) / ("Song" + std::to_string(song));
      fs::create_directories(dir);
      for (int k = 1; k <= 10; ++k) std::ofstream(dir / ("sound" + std::to_string(k) + ".ogg")) << "OggS";
      for (int c = 0; c < 100; ++c) std::ofstream(dir / ("chart" + std::to_string(c) + ".bms")) << OrdinaryChart(song * 100 + c);
    }
  }
  const std::string& Root() const { return folder_.Root(); }
  std::string CacheFile() const { return Root() + "cache/tambala/charts.cache"; }

 private:
  tam::bench::ScratchFolder folder_{"tambala-chart-scan-bench-"};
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

void Scan(benchmark::State& state, Cache kind) {
  Library& library = TheLibrary();
  int charts = 0;
  {
    // Warms the file cache (and, for the warm case, writes the cache file).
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
