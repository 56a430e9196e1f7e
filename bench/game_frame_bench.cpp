// CPU time of one game frame (song clock, key polling, scheduler, every layer drawn, palette
// conversion and present to the dummy renderer) at the busiest moment of the densest shipped
// song, on the main thread alone and with the test clock held (the frame's wait for the retrace
// does not wait, so no audio is rendered in it: the run fails if any is, or if the frame draws no
// note), and the frame times of a whole automatic play of it.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <memory>

#include "densest_song.h"
#include "held_frames.h"
#include "platform/audio_device.h"
#include "play/stages/game_stage.h"
#include "shell/app.h"
#include "shell/tam_stage.h"
#include "song/song_entry.h"
#include "song/tam_music.h"
#include "sound/ear_ds.h"
#include "support/headless_app.h"

namespace {

namespace fs = std::filesystem;

using tam::bench::DensestSong;
using tam::bench::ThreadCpuMicros;

struct GameRun {
  tam::testing_support::HeadlessApp headless;
  std::unique_ptr<tam::SongEntry> entry;
  bool Start(const std::string& path) {
    tam::App& app = headless.app();
    entry = tam::ReadSongEntryFromFile(path);
    if (!entry) return false;
    app.music->song_entry = entry.get();
    if (!app.music->LoadSong()) return false;
    app.music->OpenSongMidi();
    app.autoplay = true;
    app.ChangeStage(tam::STAGE_GAME, tam::Fade::kNo);
    return true;
  }
  ~GameRun() { headless.app().music->song_entry = nullptr; }
};

// The music tick around which the mix part has the most notes within two seconds of music.
uint32_t BusiestTick(const tam::SongTrack& track) {
  uint32_t best = 0;
  size_t best_count = 0, first = 0;
  for (size_t i = 0; i < track.events.size(); ++i) {
    while (track.events[i].start - track.events[first].start > 3072) ++first;
    if (i - first + 1 > best_count) {
      best_count = i - first + 1;
      best = track.events[first].start;
    }
  }
  return best;
}

void BM_GameFrameBusiest(benchmark::State& state) {
  GameRun run;
  if (!run.Start(DensestSong())) {
    state.SkipWithError("no shipped song");
    return;
  }
  tam::App& app = run.headless.app();
  const uint32_t busy = BusiestTick(*app.music->human_track);
  run.headless.IterateUntil([&] { return app.music->song_clock >= static_cast<int32_t>(busy); }, 100000);
  // The song clock stays at the busy moment (the test clock is held in the timed frames).
  const auto* game = dynamic_cast<const tam::GameStage*>(app.current_stage);
  if (!tam::bench::TimeHeldFrames(state, app)) return;
  const size_t drawn = game ? game->ComingNotes().size() : 0;
  if (drawn == 0) {
    state.SkipWithError("the timed frames drew no note");
    return;
  }
  state.counters["song_clock"] = app.music->song_clock;
  state.counters["notes_drawn"] = static_cast<double>(drawn);
}
BENCHMARK(BM_GameFrameBusiest)->Unit(benchmark::kMicrosecond)->UseManualTime()
    ->Repetitions(5)->ReportAggregatesOnly(true);

// Every frame of a whole automatic play, timed on its own without its wait for the retrace (where
// the test clock renders the offline audio, which a real run does on the audio thread, and the
// demonstration presses): the CPU time of the wait is taken off each frame's. The run fails
// unless the audio was rendered (in the waits) and the demonstration scored.
void BM_GameFramesWholeSong(benchmark::State& state) {
  for (auto _ : state) {
    GameRun run;
    if (!run.Start(DensestSong())) {
      state.SkipWithError("no shipped song");
      return;
    }
    tam::App& app = run.headless.app();
    double waiting = 0;  // CPU time inside the retrace waits of the frame under way
    app.display->SetIdleWait([&app, &waiting](uint64_t deadline) {
      const double before = ThreadCpuMicros();
      app.IdleUntil(deadline);
      waiting += ThreadCpuMicros() - before;
    });
    const uint64_t rendered_before = app.sound->Device()->FramesRendered();
    std::vector<double> frames;
    tam::TamStage* game = app.current_stage;
    while (app.current_stage == game && frames.size() < 20000) {
      app.PumpOfflineAudio();
      app.pump.PumpPass();
      waiting = 0;
      const double before = ThreadCpuMicros();
      const tam::StageId next = game->Frame();
      frames.push_back(ThreadCpuMicros() - before - waiting);
      if (next != tam::STAGE_STAY) app.ChangeStage(next, tam::Fade::kNo);
    }
    if (app.sound->Device()->FramesRendered() == rendered_before || app.music->human_track->score.Get() <= 0) {
      state.SkipWithError("the play rendered no audio or scored nothing");
      return;
    }
    std::sort(frames.begin(), frames.end());
    auto at = [&](double q) { return frames[static_cast<size_t>(q * (frames.size() - 1))]; };
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["p50_us"] = at(0.5);
    state.counters["p95_us"] = at(0.95);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = frames.back();
    state.counters["score"] = app.music->human_track->score.Get();
  }
}
BENCHMARK(BM_GameFramesWholeSong)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
