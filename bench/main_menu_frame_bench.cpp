// CPU time of one main-menu frame: composing the page, converting it through the palette and
// presenting it to the dummy renderer. The test clock keeps the frame pacing from sleeping.
#include <benchmark/benchmark.h>

#include "shell/app.h"
#include "shell/stages/main_menu_stage.h"
#include "support/headless_app.h"

namespace {

void BM_MainMenuFrame(benchmark::State& state) {
  tam::testing_support::HeadlessApp headless;
  tam::App& app = headless.app();
  app.ChangeStage(tam::STAGE_MAIN_MENU, tam::Fade::kNo);
  headless.IterateUntil([] { return false; }, 300);  // past the fade-in
  for (auto _ : state) {
    const tam::StageId next = app.current_stage->Frame();
    benchmark::DoNotOptimize(next);
  }
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime()
    ->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
