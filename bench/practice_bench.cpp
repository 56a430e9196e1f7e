// Practice plays: the time a loop's jump back takes, from the end of its last bar in the music to
// the first note of its first bar sounding, over many passes of the whole program on the test
// clock (60 frames a second, the audio stream in its periods); and the CPU time of a play frame
// with the practice board and a loop against a normal play's.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "densest_song.h"
#include "play/stages/game_stage.h"
#include "res/temp_directory.h"
#include "shell/app.h"
#include "song/song_entry.h"
#include "song/tam_music.h"
#include "sound/ear_ds.h"
#include "sound/performance.h"
#include "sound/performance_test_support.h"
#include "support/bar_song.h"
#include "support/headless_app.h"

namespace {

namespace fs = std::filesystem;
using tam::bench::DensestSong;
using tam::testing_support::BandKey;
using tam::testing_support::kBar;

double ThreadCpuMicros() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

// A song loaded and its play screen entered, practice or not.
struct PracticeRun {
  tam::res::TempDirectory dir;
  tam::testing_support::HeadlessApp headless;
  std::unique_ptr<tam::SongEntry> entry;
  tam::GameStage* game = nullptr;
  bool Start(const std::string& path, bool practice, bool autoplay) {
    tam::App& app = headless.app();
    entry = tam::ReadSongEntryFromFile(path);
    if (!entry) return false;
    app.music->song_entry = entry.get();
    if (!app.music->LoadSong() || !app.music->OpenSongMidi()) return false;
    app.music->practice = {practice, 100, false};
    app.autoplay = autoplay;
    app.ChangeStage(tam::STAGE_GAME, tam::Fade::kNo);
    game = static_cast<tam::GameStage*>(app.current_stage);
    headless.Iterate();
    return true;
  }
  tam::SongPractice& Practice() { return game->Play().Practice(game->Play().LockFrame()); }
  ~PracticeRun() {
    tam::App& app = headless.app();
    app.ChangeStage(tam::STAGE_SELECT, tam::Fade::kNo);
    app.sound->GetPerformance()->UseOutput(nullptr);
    app.music->song_entry = nullptr;
  }
};

std::string WriteBarSong(const tam::res::TempDirectory& dir) {
  const std::string path = dir.Path() + "bars.tam";
  const std::vector<uint8_t> bytes = tam::testing_support::BarSong();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

// Forty passes through a loop of bars 3 and 4 of the bar song, played by the demonstration. The
// band's last note of bar 4 sounds at its tick 11904, 384 ticks (12000 frames at 120 beats a
// minute) before the bar's end; the first note after each jump is bar 3's first.
void BM_LoopJumpBack(benchmark::State& state) {
  for (auto _ : state) {
    PracticeRun run;
    auto owned = std::make_unique<tam::test::RecordingSink>();
    tam::test::RecordingSink& sink = *owned;
    tam::App& app = run.headless.app();
    app.sound->GetPerformance()->UseOutput(std::move(owned));
    if (!run.Start(WriteBarSong(run.dir), true, true)) {
      state.SkipWithError("the bar song");
      return;
    }
    run.headless.IterateUntil([&] { return run.game->Play().ViewClock(run.game->Play().LockFrame()) > 2 * 3072 + 100; }, 2000);
    const int32_t at = run.game->Play().ViewClock(run.game->Play().LockFrame());
    run.Practice().MarkLoopStart(at);
    run.Practice().MarkLoopEnd(at + static_cast<int32_t>(kBar));
    run.headless.IterateUntil([&] { return run.Practice().Jumps() >= 40; }, 60 * 60 * 4);
    const int rate = app.sound->Device()->Rate();
    std::vector<double> waits;  // microseconds from a bar's end to the next first note
    bool after_bar4 = false;  // the band's last note of bar 4 has sounded, at `last_of_bar4`
    uint64_t last_of_bar4 = 0;
    for (const auto& m : sink.Messages()) {
      if ((m.bytes[0] & 0xF0) != 0x90 || m.bytes[2] == 0 || (m.bytes[0] & 0x0F) != tam::testing_support::kBandChannel) continue;
      if (m.bytes[1] == BandKey(3, 7)) {
        after_bar4 = true;
        last_of_bar4 = m.frame;
      }
      if (m.bytes[1] == BandKey(2, 0) && after_bar4) {
        const double end = static_cast<double>(last_of_bar4) + 384.0 * rate / 1536.0;
        waits.push_back((static_cast<double>(m.frame) - end) * 1e6 / rate);
        after_bar4 = false;
      }
    }
    if (waits.empty()) {
      state.SkipWithError("no jump back");
      return;
    }
    std::sort(waits.begin(), waits.end());
    double sum = 0;
    for (double w : waits) sum += w;
    state.counters["jumps"] = static_cast<double>(waits.size());
    state.counters["mean_ms"] = sum / waits.size() / 1000.0;
    state.counters["p50_ms"] = waits[waits.size() / 2] / 1000.0;
    state.counters["max_ms"] = waits.back() / 1000.0;
    state.counters["min_ms"] = waits.front() / 1000.0;
  }
}
BENCHMARK(BM_LoopJumpBack)->Unit(benchmark::kSecond)->Iterations(1);

// Every frame of the densest shipped song's first 40 seconds, timed on its own: a normal play
// (range 0), a practice play with its board at full speed (1), and one with a loop over bars 5
// to 8 besides, whose notes from the loop's end on are not drawn (2). Wait mode is off: the
// demonstration presses the keys.
void BM_PlayFrames(benchmark::State& state) {
  const bool practice = state.range(0) != 0;
  const bool loop = state.range(0) == 2;
  for (auto _ : state) {
    PracticeRun run;
    if (!run.Start(DensestSong(), practice, true)) {
      state.SkipWithError("no shipped song");
      return;
    }
    tam::App& app = run.headless.app();
    if (loop) {
      run.Practice().MarkLoopStart(4 * 3072 + 1);
      run.Practice().MarkLoopEnd(7 * 3072 + 1);
    }
    std::vector<double> frames;
    tam::TamStage* game = app.current_stage;
    while (app.current_stage == game && frames.size() < 60 * 40) {
      app.PumpOfflineAudio();
      app.pump.PumpPass();
      const double before = ThreadCpuMicros();
      const tam::StageId next = game->Frame();
      frames.push_back(ThreadCpuMicros() - before);
      if (next != tam::STAGE_STAY) app.ChangeStage(next, tam::Fade::kNo);
    }
    std::sort(frames.begin(), frames.end());
    auto at = [&](double q) { return frames[static_cast<size_t>(q * (frames.size() - 1))]; };
    double sum = 0;
    for (double f : frames) sum += f;
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["mean_us"] = sum / frames.size();
    state.counters["p50_us"] = at(0.5);
    state.counters["p95_us"] = at(0.95);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = frames.back();
  }
}
BENCHMARK(BM_PlayFrames)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"practice"})->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
