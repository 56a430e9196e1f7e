#pragma once
// Frames of a stage timed alone: the main thread's CPU time of each Frame, with the test clock
// held (the frame's wait for the retrace returns at once), so that no time passes inside the
// timed frames and the offline audio stream, which the test clock renders inside that wait, is
// not rendered there (a real run renders it on the audio thread).
#include <benchmark/benchmark.h>
#include <time.h>

#include <string>

#include "platform/audio_device.h"
#include "platform/display.h"
#include "shell/app.h"
#include "shell/tam_stage.h"
#include "sound/ear_ds.h"

namespace tam::bench {

inline double ThreadCpuMicros() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// The benchmark's loop over the current stage's Frame (use with UseManualTime). False, with the
// state's error set, when audio was rendered in the frames anyway or the stage changed; the
// frames' retrace waits work as before afterwards.
inline bool TimeHeldFrames(benchmark::State& state, App& app) {
  TamStage* stage = app.current_stage;
  const uint64_t rendered_before = app.sound->Device()->FramesRendered();
  app.display->SetIdleWait([](uint64_t) {});
  for (auto _ : state) {
    const double before = ThreadCpuMicros();
    benchmark::DoNotOptimize(stage->Frame());
    state.SetIterationTime((ThreadCpuMicros() - before) / 1e6);
  }
  app.display->SetIdleWait([&app](uint64_t deadline) { app.IdleUntil(deadline); });
  const uint64_t rendered = app.sound->Device()->FramesRendered() - rendered_before;
  if (rendered != 0 || app.current_stage != stage) {
    state.SkipWithError(("the timed frames rendered " + std::to_string(rendered) + " audio frames" +
                         (app.current_stage != stage ? " and left their stage" : ""))
                            .c_str());
    return false;
  }
  return true;
}

}  // namespace tam::bench
