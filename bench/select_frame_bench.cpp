// CPU time of one select-screen frame whose list and info board are full of names too wide for
// their boxes (each line fitted through the font's ladder of faces), against short names that
// fit at once. On the main thread with the test clock held (no audio rendered in the frames; see
// held_frames.h); the run fails unless the select screen lists the 30 songs.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "held_frames.h"
#include "select/select_stage.h"
#include "shell/app.h"
#include "song/bms_entry.h"
#include "song/song_entry.h"
#include "song/song_library.h"
#include "song/sorted_tree.h"
#include "support/headless_app.h"

namespace {

// "ROOT" > "Album" with 30 songs named `name` and a number.
std::unique_ptr<tam::SongEntry> Library(const std::string& name) {
  auto root = std::make_unique<tam::SongEntry>();
  root->title = "ROOT";
  root->is_folder = 1;
  auto album = std::make_unique<tam::SongEntry>();
  album->title = "Album";
  album->is_folder = 1;
  album->parent = root.get();
  album->children = std::make_unique<tam::SortedTree<tam::SongEntry>>(tam::CompareSongEntries);
  for (int i = 0; i < 30; ++i) {
    auto song = std::make_unique<tam::SongEntry>();
    song->title = name + " " + std::to_string(10 + i);
    song->genre = song->artist = song->maker = name;
    song->part_count = 4;
    song->chosen_part = 3;
    song->parent = album.get();
    album->children->Insert(song);
  }
  root->children = std::make_unique<tam::SortedTree<tam::SongEntry>>(tam::CompareSongEntries);
  root->children->Insert(album);
  return root;
}

void SelectFrame(benchmark::State& state, const std::string& name) {
  tam::testing_support::HeadlessApp headless;
  tam::App& app = headless.app();
  auto owned = std::make_unique<tam::SelectStage>(app);
  if (!owned->Create()) {
    state.SkipWithError("the select stage cannot be made");
    return;
  }
  auto scripts = std::make_unique<tam::BmsEntry>();
  scripts->title = "ROOT";
  scripts->is_folder = 1;
  owned->UseLibrary(Library(name), std::move(scripts));
  tam::SelectStage* stage = owned.get();
  app.stages[tam::STAGE_SELECT] = std::move(owned);
  app.ChangeStage(tam::STAGE_SELECT, tam::Fade::kNo);
  stage->OnKeyDown(0x5000);  // the first song: its texts on the board
  headless.IterateUntil([] { return false; }, 120);  // past the fade-in
  if (app.current_stage != stage) {
    state.SkipWithError("the select screen is not shown");
    return;
  }
  if (!tam::bench::TimeHeldFrames(state, app)) return;
  // The folder opened is the album, and its lines and the song's title were drawn.
  if (stage->EntryCount() != 30 || stage->ListShown().empty() || !stage->HighlightedSong()) {
    state.SkipWithError(("the select screen lists " + std::to_string(stage->EntryCount()) + " songs, " +
                         std::to_string(stage->ListShown().size()) + " lines shown").c_str());
    return;
  }
  state.counters["lines_shown"] = static_cast<double>(stage->ListShown().size());
}

void BM_SelectFrameShortNames(benchmark::State& state) { SelectFrame(state, "Short"); }
void BM_SelectFrameLongNames(benchmark::State& state) {
  SelectFrame(state, "Blue Alley Walk in the Long Summer Rain Tonight");
}
void BM_SelectFrameLongHangulNames(benchmark::State& state) { SelectFrame(state, "푸른 골목길을 걷는 긴 여름밤의 노래"); }
BENCHMARK(BM_SelectFrameShortNames)->Unit(benchmark::kMicrosecond)->UseManualTime()
    ->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SelectFrameLongNames)->Unit(benchmark::kMicrosecond)->UseManualTime()
    ->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SelectFrameLongHangulNames)->Unit(benchmark::kMicrosecond)->UseManualTime()
    ->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
