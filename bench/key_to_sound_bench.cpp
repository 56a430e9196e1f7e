// A lane key's event to its first sound, through the whole program: the key event goes into
// the window's queue from another thread (as the window system would put it there), the game
// stage reads it while its frame waits (the event pump, the play state, the judgement), the
// note goes to the performance, and an offline sound device is pulled period by period at the
// real pace on its own thread, as SDL's audio callback would be, through the mixer and the
// FluidSynth synthesizer. Measured from the push of the event to the first non-silent sample
// leaving the mixer (the time its period was rendered plus its place in the period), at 128
// and 256-frame periods, in milliseconds; "heard" adds the output latency of an SDL stream
// (one period queued with the device).
// The same for a game controller's button: a gamepad (SDL's virtual one) plugged in before the
// song, its lane-0 button (the d-pad's left) set from the other thread; SDL turns it into an
// event when the program next asks for its devices' state, as it reads a real device's.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "platform/audio_device.h"
#include "platform/clock.h"
#include "platform/keyboard_map.h"
#include "platform/virtual_controller.h"
#include "res/temp_directory.h"
#include "shell/app.h"
#include "shell/startup.h"
#include "song/song_entry.h"
#include "song/tam_music.h"
#include "sound/ear_ds.h"
#include "support/short_song.h"

namespace {

using tam::App;
using tam::platform::AudioDevice;

constexpr int kRate = 48000;

// The offline stream pulled at the real pace on its own thread; its first non-silent sample
// after Arm is timed on the real clock.
class RealTimeStream {
 public:
  RealTimeStream(AudioDevice& device, const tam::platform::Clock& clock) : device_(device), clock_(clock) {
    device_.SetOutputTap([this](const float* samples, size_t frames, uint64_t) { Hear(samples, frames); });
    thread_ = std::thread([this] { Run(); });
  }
  ~RealTimeStream() {
    done_ = true;
    thread_.join();
    device_.SetOutputTap(nullptr);
  }
  // From now on the first non-silent sample is timed.
  void Arm() {
    onset_micros_.store(0);
    armed_.store(true);
  }
  // The real clock's time of the first non-silent sample since Arm; 0 while none.
  uint64_t OnsetMicros() const { return onset_micros_.load(); }
  // True once a whole period was silent.
  bool Silent() const { return silent_.load(); }

 private:
  void Run() {
    std::vector<float> out(2 * static_cast<size_t>(device_.PeriodFrames()));
    auto next = std::chrono::steady_clock::now();
    const auto period = std::chrono::nanoseconds(1'000'000'000LL * device_.PeriodFrames() / kRate);
    while (!done_) {
      std::this_thread::sleep_until(next);
      next += period;
      pull_micros_ = clock_.NowMicros();
      device_.Pull(out);
    }
  }
  void Hear(const float* samples, size_t frames) {
    bool silent = true;
    for (size_t i = 0; i < 2 * frames; ++i) {
      if (std::abs(samples[i]) <= 1e-6f) continue;
      silent = false;
      if (armed_.load()) {
        onset_micros_.store(pull_micros_ + (i / 2) * 1'000'000u / kRate);
        armed_.store(false);
      }
      break;
    }
    silent_.store(silent);
  }

  AudioDevice& device_;
  const tam::platform::Clock& clock_;
  std::atomic<bool> done_{false};
  std::atomic<bool> armed_{false};
  std::atomic<bool> silent_{true};
  std::atomic<uint64_t> onset_micros_{0};
  uint64_t pull_micros_ = 0;  // the stream thread's
  std::thread thread_;
};

void PushKey(SDL_Scancode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = code;
  SDL_PushEvent(&e);
}

// How lane 0 is pressed and let go, from the player's thread.
using LanePress = std::function<void(bool down)>;

// The program started on an offline device of `period` frames with a long song on its play
// screen; `press` (made once the program runs, before the song starts) presses lane 0 over and
// over from another thread, each time from silence, and the waits for the first sound are counted.
void MeasureLaneToSound(benchmark::State& state, const std::function<LanePress(App&)>& make_press) {
  const int period = static_cast<int>(state.range(0));
  tam::res::TempDirectory home;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("TAMBALA_DATA", TAMBALA_DATA_DIR, 1);
  setenv("XDG_CONFIG_HOME", (home.Path() + "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home.Path() + "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home.Path() + "cache").c_str(), 1);
  tam::platform::RealClock clock;
  auto app = std::make_unique<App>(tam::kEdition10P, clock);
  tam::ProgramOptions options;
  options.headless = true;
  options.executable_path = TAMBALA_BINARY_DIR "/tambala";
  options.audio_device = [period] { return AudioDevice::OpenOffline({kRate, period}); };
  tam::StartUp(*app, options);
  app->FinishStartUpSteps();
  LanePress press = make_press(*app);

  // A long song whose human part has its lane-0 note on the first beat.
  const std::string path = home.Path() + "long.tam";
  const std::vector<uint8_t> bytes = tam::testing_support::ShortSong(0, {}, 120'000);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  auto entry = tam::ReadSongEntryFromFile(path);
  entry->chosen_part = 0;
  app->music->song_entry = entry.get();
  app->music->LoadSong();
  app->music->OpenSongMidi();
  {
    RealTimeStream stream(*app->sound->Device(), clock);
    app->ChangeStage(tam::STAGE_GAME, tam::Fade::kNo);
    std::atomic<bool> running{true};
    std::vector<double> waits;
    std::thread player([&] {
      std::mt19937 random(1);
      std::uniform_int_distribution<int> phase_micros(0, 17'000);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      for (auto _ : state) {
        while (!stream.Silent()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::microseconds(20'000 + phase_micros(random)));
        stream.Arm();
        const uint64_t pushed = clock.NowMicros();
        press(true);
        while (stream.OnsetMicros() == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
        waits.push_back(static_cast<double>(stream.OnsetMicros() - pushed) / 1000.0);
        press(false);
      }
      running = false;
    });
    while (running) tam::RunIteration(*app);
    player.join();
    std::sort(waits.begin(), waits.end());
    double sum = 0.0;
    for (double w : waits) sum += w;
    const double mean = sum / static_cast<double>(waits.size());
    const double queued_ms = 1000.0 * period / kRate;
    state.counters["ms_mean"] = mean;
    state.counters["ms_max"] = waits.back();
    state.counters["ms_min"] = waits.front();
    state.counters["heard_ms_mean"] = mean + queued_ms;
    state.counters["heard_ms_max"] = waits.back() + queued_ms;
    app->ChangeStage(tam::STAGE_SELECT, tam::Fade::kNo);
  }
  press = nullptr;  // a device it holds goes before SDL does
  tam::ShutDown(*app);
  app.reset();
  SDL_Quit();
}

void BM_LaneKeyToSound(benchmark::State& state) {
  const SDL_Scancode key = tam::platform::ScancodeFromName("A");  // lane 0
  MeasureLaneToSound(state, [key](App&) { return [key](bool down) { PushKey(key, down); }; });
}

void BM_ControllerButtonToSound(benchmark::State& state) {
  MeasureLaneToSound(state, [](App& app) -> LanePress {
    std::shared_ptr<tam::platform::VirtualController> pad = tam::platform::VirtualController::AttachGamepad("Bench Pad");
    if (!pad) std::abort();
    tam::RunIteration(app);  // the program opens it
    const tam::platform::Control lane0 = tam::platform::DefaultLaneControls(tam::platform::ControllerKind::kGamepad)[0];
    return [pad, lane0](bool down) { pad->Set(lane0, down); };
  });
}
BENCHMARK(BM_LaneKeyToSound)->Arg(128)->Arg(256)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ControllerButtonToSound)->Arg(128)->Arg(256)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
