// CPU time of one main-menu frame: composing the page, converting it through the palette and
// presenting it to the dummy renderer, on the main thread with the test clock held (no audio
// rendered in it; see held_frames.h).
#include <benchmark/benchmark.h>

#include "held_frames.h"
#include "shell/app.h"
#include "shell/stages/main_menu_stage.h"
#include "support/headless_app.h"

namespace {

void BM_MainMenuFrame(benchmark::State& state) {
  tam::testing_support::HeadlessApp headless;
  tam::App& app = headless.app();
  app.ChangeStage(tam::STAGE_MAIN_MENU, tam::Fade::kNo);
  headless.IterateUntil([] { return false; }, 300);  // past the fade-in
  if (app.current_stage != app.stages[tam::STAGE_MAIN_MENU].get()) {
    state.SkipWithError("the main menu is not shown");
    return;
  }
  tam::bench::TimeHeldFrames(state, app);
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond)->UseManualTime()
    ->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
