// Loading the key sounds of a chart with 500 key sounds of one second each (16-bit stereo at
// 44.1 kHz; also as Ogg Vorbis and FLAC), as the loading stage does: decoded on worker
// threads, sound buffers made on this thread. Reports wall time and the process's peak
// resident memory after the load (counter peak_rss_mb; rss_before_mb before the first load).
// Arguments: file kind (0 WAV, 1 Ogg Vorbis, 2 FLAC), decoding threads (0: one per core).
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

#include "platform/audio_device.h"
#include "res/temp_directory.h"
#include "song/bms/key_sound_library.h"
#include "song/key_sound_slots.h"
#include "sound/ear_ds.h"
#include "support/sound_files.h"

namespace {

constexpr int kSounds = 500;

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Writes the chart and its key sounds once per kind; answers the chart's path.
std::string MakeChart(const tam::res::TempDirectory& dir, int kind) {
  const char* extensions[] = {".wav", ".ogg", ".flac"};
  const int formats[] = {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_OGG | SF_FORMAT_VORBIS,
                         SF_FORMAT_FLAC | SF_FORMAT_PCM_16};
  const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string body = "#TITLE Five Hundred\n";
  for (int d = 1; d <= kSounds; ++d) {
    const std::string number{digits[d / 36], digits[d % 36]};
    const std::string name = std::to_string(d) + extensions[kind];
    body += "#WAV" + number + " " + name + "\n";
    char line[32];
    std::snprintf(line, sizeof line, "#%03d01:%s\n", d, number.c_str());
    body += line;
    // A different pitch per sound, so that no two files are alike.
    tam::testing_support::WriteSoundFile(dir.Path() + name, formats[kind], 2, 44100,
                                         tam::testing_support::Tone(2, 44100, 44100, 110.0 + d));
  }
  const std::string path = dir.Path() + "chart.bms";
  std::ofstream(path) << body;
  return path;
}

void BM_LoadFiveHundredKeySounds(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  tam::res::TempDirectory dir;
  const std::string chart = MakeChart(dir, kind);
  tam::CEarDS engine(tam::platform::AudioDevice::OpenOffline());
  tam::KeySoundLibrary library;
  if (library.Open(chart) != 0) {
    state.SkipWithError("the chart cannot be opened");
    return;
  }
  tam::KeySoundSlots slots;
  slots.SetDecodeThreads(static_cast<int>(state.range(1)));
  state.counters["rss_before_mb"] = PeakRssMb();
  int loaded = 0;
  for (auto _ : state) {
    loaded = slots.Load(library, engine);
    state.PauseTiming();
    slots.Unload();
    state.ResumeTiming();
  }
  state.counters["loaded"] = loaded;
  state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_LoadFiveHundredKeySounds)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
