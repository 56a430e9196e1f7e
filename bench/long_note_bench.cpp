// Charts full of long notes against charts of the same size in plain notes: the chart's load as
// the loading stage does it without decoding a sound (open, then the key-sound queries for every
// number), and the time of one play-screen frame with 500 notes on the screen, drawn and
// presented to the dummy renderer (on the test clock each frame's flip also mixes that frame's
// sound, which a real run does on the audio thread: the same for every chart). Each chart has 64
// measures on the six lanes of a five-key chart, a note every 48 ticks on each lane (24,576
// notes, about 500 within the field at speed 3); its long notes last 16 ticks. Argument: 0 plain
// notes, 1 long notes in channel-5x pairs, 2 long notes closed by #LNOBJ.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "ordinary_chart.h"
#include "play/scroll.h"
#include "play/stages/game_bmx_stage.h"
#include "scratch_folder.h"
#include "shell/app.h"
#include "song/bms/key_sound_library.h"
#include "song/bms_entry.h"
#include "song/tam_music.h"
#include "support/headless_app.h"
#include "support/sound_files.h"

namespace {

using tam::bench::Def;

constexpr int kMeasures = 64;
constexpr int kSlots = 192;  // 16 ticks each
constexpr int kSounds = 20;
const char* const kKeys[] = {"16", "11", "12", "13", "14", "15"};  // the turntable and keys 1..5

const char* KindName(int kind) {
  static const char* const kNames[] = {"plain notes", "long notes (pairs)", "long notes (#LNOBJ)"};
  return kNames[kind];
}

// The chart of `kind` and its key sounds (a tenth of a second each) in a folder of its own.
class DenseChart {
 public:
  explicit DenseChart(int kind) : folder_("long_note_bench_") {
    std::string s = "#TITLE Dense\n#ARTIST Bench\n#GENRE Bench\n#PLAYLEVEL 1\n#BPM 150\n";
    if (kind == 2) s += "#LNOBJ ZZ\n";
    for (int d = 1; d <= kSounds; ++d) {
      const std::string name = "k" + std::to_string(d) + ".wav";
      s += "#WAV" + Def(d) + " " + name + "\n";
      tam::testing_support::WriteSoundFile(folder_.Root() + name, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100,
                                           tam::testing_support::Tone(1, 44100, 4410, 200.0 + 20 * d));
    }
    for (int m = 1; m <= kMeasures; ++m) {
      char measure[8];
      std::snprintf(measure, sizeof measure, "%03d", m);
      for (int lane = 0; lane < 6; ++lane) {
        std::string channel = kKeys[lane];
        if (kind == 1) channel[0] = '5';
        std::string data;
        for (int slot = 0; slot < kSlots; ++slot) {
          const std::string sound = Def(1 + (m + lane + slot / 3) % kSounds);
          if (slot % 3 == 0) data += sound;                                          // a note, or a head
          else if (slot % 3 == 1 && kind != 0) data += kind == 1 ? sound : "ZZ";     // the end
          else data += "00";
        }
        s += "#" + std::string(measure) + channel + ":" + data + "\n";
      }
    }
    path_ = folder_.Root() + "dense.bms";
    std::ofstream(path_, std::ios::binary) << s;
  }
  const std::string& path() const { return path_; }

 private:
  tam::bench::ScratchFolder folder_;
  std::string path_;
};

void BM_ChartLoad(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const DenseChart chart(kind);
  tam::KeySoundLibrary library;
  int used = 0;
  for (auto _ : state) {
    library.Reset();
    if (library.Open(chart.path()) != 0) state.SkipWithError("the chart did not open");
    used = 0;
    for (int n = 0; n <= 1295; ++n)
      if (library.KeySoundUsed(n)) used += library.KeySoundPath(n).empty() ? 0 : 1;
    benchmark::DoNotOptimize(used);
  }
  state.SetLabel(KindName(kind));
  state.counters["events"] = library.EventCount();
  state.counters["key_sounds"] = used;
}
BENCHMARK(BM_ChartLoad)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ChartFrame(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const DenseChart chart(kind);
  tam::testing_support::HeadlessApp headless;
  tam::App& app = headless.app();
  tam::BmsEntry entry;
  entry.path = chart.path();
  entry.level = 1;
  app.music->bms_entry = &entry;
  app.music->song_kind = tam::SongKind::kBms;
  if (!app.music->LoadBmsInfo() || !app.music->LoadBMXData()) {
    state.SkipWithError("the chart did not load");
    return;
  }
  app.ChangeStage(tam::STAGE_GAME_BMX, tam::Fade::kNo);
  auto* game = static_cast<tam::GameBmxStage*>(app.current_stage);
  // Into the chart's fourth measure, where the field is full.
  headless.IterateUntil([&] { return app.current_stage != game || game->Clock() >= 4 * 3072; }, 100000);
  if (app.current_stage != game) {
    state.SkipWithError("the chart ended early");
    return;
  }
  // A frame a sixtieth of a second on: a run of 1000 frames stays within the chart.
  for (auto _ : state) benchmark::DoNotOptimize(game->Frame());
  if (game->Clock() >= game->SongEnd()) state.SkipWithError("the chart ended within the timed frames");
  int bodies = 0;
  for (const tam::NoteSprite& s : game->DrawnNotes()) bodies += s.kind == tam::NoteSprite::Kind::kHoldBody ? 1 : 0;
  state.SetLabel(KindName(kind));
  state.counters["sprites"] = static_cast<double>(game->DrawnNotes().size());
  state.counters["long_note_bodies"] = bodies;
  state.counters["clock"] = game->Clock();
  app.ChangeStage(tam::STAGE_SELECT, tam::Fade::kNo);
  app.music->bms_entry = nullptr;
  app.music->song_kind = tam::SongKind::kTam;
}
BENCHMARK(BM_ChartFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()
    ->UseRealTime()->Iterations(1000)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
