// The key-sound library: header reads over a collection of 10,000 charts (as the song library
// scan does at start-up), and the full load of a large chart.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ordinary_chart.h"
#include "scratch_folder.h"
#include "song/bms/key_sound_library.h"

namespace {

namespace fs = std::filesystem;

using tam::bench::Def;
std::string Measure(int m) {
  char text[8];
  std::snprintf(text, sizeof text, "%03d", m);
  return text;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// One of many ordinary charts: a header in ASCII or Shift_JIS, 20..120 key sounds, 32..96
// measures of eighth and sixteenth notes, now and then a #RANDOM block and tempo changes.
std::string OrdinaryChart(int n) {
  std::string s = tam::bench::OrdinaryChartHeader(n);
  const int sounds = tam::bench::OrdinaryChartSounds(n);
  s += "#BPM01 " + std::to_string(100 + n % 50) + ".5\n#STOP01 48\n";
  if (n % 5 == 0) s += "#RANDOM 2\n#IF 1\n#00011:01\n#ENDIF\n#IF 2\n#00012:02\n#ENDIF\n";
  const int measures = 32 + n % 64;
  for (int m = 1; m <= measures; ++m) {
    s += "#" + Measure(m) + "01:";
    for (int i = 0; i < 8; ++i) s += Def(1 + (m + i) % sounds);
    s += "\n";
    for (const char* channel : {"11", "12", "13", "14", "15", "16"}) {
      s += "#" + Measure(m) + channel + ":";
      for (int i = 0; i < 16; ++i) s += ((m + i + channel[1]) % 3 == 0) ? Def(1 + i % sounds) : "00";
      s += "\n";
    }
    if (m % 16 == 0) s += "#" + Measure(m) + "08:01\n#" + Measure(m) + "09:0001\n";
  }
  return s;
}

// 10,000 charts in 100 song folders, each folder with a few of its key sounds present.
class Collection {
 public:
  Collection() : folder_("bms_bench_collection_") {
    for (int song = 0; song < 100; ++song) {
      const fs::path dir = fs::path(folder_.Root()) / ("song" + std::to_string(song));
      fs::create_directories(dir);
      for (int k = 1; k <= 10; ++k) WriteFile(dir / ("Sound" + std::to_string(k) + ".ogg"), "OggS");
      for (int c = 0; c < 100; ++c) {
        const int n = song * 100 + c;
        const fs::path chart = dir / ("chart" + std::to_string(c) + (c % 2 ? ".bme" : ".bms"));
        WriteFile(chart, OrdinaryChart(n));
        paths_.push_back(chart.string());
      }
    }
  }
  const std::vector<std::string>& paths() const { return paths_; }

 private:
  tam::bench::ScratchFolder folder_;
  std::vector<std::string> paths_;
};

void BM_HeaderReads10000Charts(benchmark::State& state) {
  static const Collection collection;
  tam::KeySoundLibrary library;
  size_t bytes = 0;
  for (const auto& p : collection.paths()) bytes += fs::file_size(p);
  for (auto _ : state) {
    int ok = 0;
    for (const std::string& path : collection.paths()) {
      library.Reset();
      ok += library.ReadHeader(path) == 0 ? 1 : 0;
      benchmark::DoNotOptimize(library.Title().size() + library.IsWAV());
    }
    if (ok != 10000) state.SkipWithError("a chart of the collection did not read");
  }
  state.SetItemsProcessed(state.iterations() * collection.paths().size());
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_HeaderReads10000Charts)->Unit(benchmark::kMillisecond)->Iterations(3);

// The largest chart the library takes in full: 999 measures, all 1295 key sounds defined and
// present, background and key channels at 1/32 notes, tempo changes and stops.
class LargeChart {
 public:
  LargeChart() : folder_("bms_bench_large_") {
    std::string s = "#TITLE Large\n#BPM 180\n#LNOBJ ZZ\n";
    for (int d = 1; d < 36 * 36 - 1; ++d) {
      s += "#WAV" + Def(d) + " k" + std::to_string(d) + ".wav\n";
      WriteFile(fs::path(folder_.Root()) / ("K" + std::to_string(d) + ".WAV"), "RIFF");
    }
    s += "#BPM01 150.25\n#STOP01 12\n";
    for (int m = 0; m <= 999; ++m) {
      for (const char* channel : {"01", "01", "01", "11", "12", "13", "14", "15", "16", "18", "19"}) {
        s += "#" + Measure(m) + channel + ":";
        for (int i = 0; i < 32; ++i) s += Def(1 + (m * 32 + i + channel[1]) % 1293);
        s += "\n";
      }
      s += "#" + Measure(m) + "08:0001\n#" + Measure(m) + "09:00000001\n";
    }
    path_ = folder_.Root() + "large.bme";
    WriteFile(path_, s);
    size_ = s.size();
  }
  const std::string& path() const { return path_; }
  size_t size() const { return size_; }

 private:
  tam::bench::ScratchFolder folder_;
  std::string path_;
  size_t size_ = 0;
};

void BM_OpenLargeChart(benchmark::State& state) {
  static const LargeChart chart;
  tam::KeySoundLibrary library;
  for (auto _ : state) {
    library.Reset();
    if (library.Open(chart.path()) != 0) state.SkipWithError("the large chart did not open");
    benchmark::DoNotOptimize(library.EventCount());
  }
  state.counters["events"] = library.EventCount();
  state.counters["key_sounds"] = static_cast<double>(library.KeySounds().size() - 1);
  state.counters["file_MB"] = chart.size() / 1e6;
  state.SetBytesProcessed(state.iterations() * chart.size());
}
BENCHMARK(BM_OpenLargeChart)->Unit(benchmark::kMillisecond);

}  // namespace
