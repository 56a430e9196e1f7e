// The music side's two measures:
// - key to sound: from SendNote (at once) to the first non-silent sample leaving the mixer, on
//   a stream whose periods are pulled in real time, as SDL's callback would (48 kHz, 256-frame
//   periods), in frames and milliseconds from the music clock's reading at the send;
// - the synthesizer's cost of one period with 0, 32 and 128 sounding voices (reverb on);
// - the longest audio callback while a song with a program change every few periods on every
//   channel starts and plays its first two seconds (128-frame periods pulled in real time),
//   against a quarter of the period; beside it the same song given to the performance without
//   its presets kept (each program change then loads its samples inside a callback). The run
//   fails unless the song's last program changes reached the synthesizer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_device.h"
#include "platform/clock.h"
#include "platform/fluid_synth.h"
#include "platform/byte_io.h"
#include "scratch_folder.h"
#include "sound/ear_ds.h"
#include "sound/performance.h"
#include "sound/smf_reader.h"
#include "sound/smf_builder.h"

namespace {

using tam::CEarDS;
using tam::MusicNote;
using tam::MusicOptions;
using tam::NoteGate;
using tam::NoteTiming;
using tam::platform::AudioDevice;

constexpr int kRate = 48000;
constexpr int kPeriod = 256;

// A stream pulled period by period at the real pace on its own thread, watching its output
// for the first non-silent sample after it is armed.
class RealTimeStream {
 public:
  explicit RealTimeStream(AudioDevice& device) : device_(device), thread_([this] { Run(); }) {}
  ~RealTimeStream() {
    done_ = true;
    thread_.join();
  }
  // From the next period on, the first non-silent sample is recorded.
  void Arm() {
    onset_.store(-1);
    armed_.store(true);
  }
  // The frame of the first non-silent sample since Arm, or -1 while none.
  int64_t Onset() const { return onset_.load(); }
  // Frame of the first non-silent sample within its period (the synthesizer's attack).
  int64_t OnsetInPeriod() const { return onset_in_period_.load(); }

 private:
  void Run() {
    std::vector<float> out(2 * kPeriod);
    auto next = std::chrono::steady_clock::now();
    const auto period = std::chrono::nanoseconds(1'000'000'000LL * kPeriod / kRate);
    while (!done_) {
      std::this_thread::sleep_until(next);
      next += period;
      const bool armed = armed_.load();
      const uint64_t first = device_.FramesRendered();
      device_.Pull(out);
      if (!armed || onset_.load() >= 0) continue;
      for (size_t i = 0; i < out.size(); ++i) {
        if (std::abs(out[i]) > 1e-6f) {
          onset_in_period_.store(static_cast<int64_t>(i / 2));
          onset_.store(static_cast<int64_t>(first + i / 2));
          armed_.store(false);
          break;
        }
      }
    }
  }

  AudioDevice& device_;
  std::atomic<bool> done_{false};
  std::atomic<bool> armed_{false};
  std::atomic<int64_t> onset_{-1};
  std::atomic<int64_t> onset_in_period_{-1};
  std::thread thread_;
};

void BM_KeyToSound(benchmark::State& state) {
  tam::platform::RealClock clock;
  CEarDS engine(AudioDevice::OpenOffline({kRate, kPeriod}));
  MusicOptions options;
  options.clock = &clock;
  options.reverb = false;  // silence between trials, so the onset is the note's own
  options.chorus = false;
  engine.InitMusic(options);
  RealTimeStream stream(*engine.Device());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::mt19937 random(1);
  std::uniform_int_distribution<int> phase_micros(0, 1'000'000 * kPeriod / kRate);
  std::vector<double> frames;
  std::vector<double> attacks;
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::microseconds(20'000 + phase_micros(random)));
    stream.Arm();
    state.ResumeTiming();
    // Where the game's clock says the music is when the key is pressed (120 bpm: 0.032 ticks a frame).
    const double sent_frame = engine.GetPerformance()->MusicTime() / 0.032;
    engine.SendNote(MusicNote{0x90, 60, 100, 0, 96}, NoteTiming::kImmediate);
    while (stream.Onset() < 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    state.PauseTiming();
    frames.push_back(static_cast<double>(stream.Onset()) - sent_frame);
    attacks.push_back(static_cast<double>(stream.OnsetInPeriod()));
    engine.SendGmReset();  // silence for the next trial
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    state.ResumeTiming();
  }
  std::sort(frames.begin(), frames.end());
  double sum = 0.0;
  for (double f : frames) sum += f;
  const double mean = sum / static_cast<double>(frames.size());
  state.counters["frames_mean"] = mean;
  state.counters["frames_max"] = frames.back();
  state.counters["frames_min"] = frames.front();
  state.counters["ms_mean"] = mean * 1000.0 / kRate;
  state.counters["ms_max"] = frames.back() * 1000.0 / kRate;
  state.counters["attack_frames_max"] = *std::max_element(attacks.begin(), attacks.end());
}
BENCHMARK(BM_KeyToSound)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SynthPeriod(benchmark::State& state) {
  tam::platform::TestClock clock;
  auto device = AudioDevice::OpenOffline({kRate, kPeriod});
  tam::platform::FluidSynthOptions synth_options;  // reverb on, chorus off: the defaults
  synth_options.sample_rate = kRate;
  synth_options.soundfont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
  std::string error;
  auto owned = tam::platform::FluidSynth::Create(synth_options, &error);
  if (!owned) {
    state.SkipWithError(error.c_str());
    return;
  }
  tam::platform::FluidSynth& synth = *owned;
  tam::Performance performance(device->GetMixer(), clock, std::move(owned));
  // Sustained sounds (organ and strings) on every melodic channel, set by a segment.
  auto sequence = std::make_unique<tam::MidiSequence>();
  for (uint8_t channel = 0; channel < 16; ++channel) {
    tam::MidiEvent program;
    program.status = static_cast<uint8_t>(0xC0 | channel);
    program.data1 = channel % 2 ? 48 : 19;
    sequence->events.push_back(program);
  }
  performance.Load(std::move(sequence));
  performance.Play(0);
  std::vector<float> out(2 * kPeriod);
  device->Pull(out);
  // Held notes until that many voices sound.
  const int wanted = static_cast<int>(state.range(0));
  int sent = 0;
  for (uint8_t channel = 0; channel < 16 && synth.ActiveVoices() < wanted; ++channel) {
    if (channel == 9) continue;
    for (uint8_t key = 36; key < 96 && synth.ActiveVoices() < wanted; key += 5) {
      performance.SendNoteGate(MusicNote{static_cast<uint8_t>(0x90 | channel), key, 90, 0, 0}, NoteGate::kOn);
      device->Pull(out);
      ++sent;
    }
  }
  for (auto _ : state) {
    device->Pull(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["voices"] = synth.ActiveVoices();
  state.counters["notes"] = sent;
  state.counters["period_share"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kPeriod / kRate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * kPeriod);
}
BENCHMARK(BM_SynthPeriod)->Arg(0)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

constexpr int kGamePeriod = 128;  // the game's audio period

// Periods pulled in real time on their own thread, each pull timed.
class TimedStream {
 public:
  explicit TimedStream(AudioDevice& device) : device_(device), thread_([this] { Run(); }) {}
  ~TimedStream() { Stop(); }
  // The pulls timed so far (call after the stream has stopped: Stop).
  const std::vector<double>& PullMicros() const { return micros_; }
  void Stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run() {
    std::vector<float> out(2 * kGamePeriod);
    micros_.reserve(1 << 16);
    auto next = std::chrono::steady_clock::now();
    const auto period = std::chrono::nanoseconds(1'000'000'000LL * kGamePeriod / kRate);
    while (!done_) {
      std::this_thread::sleep_until(next);
      next += period;
      const auto start = std::chrono::steady_clock::now();
      device_.Pull(out);
      micros_.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
  }

  AudioDevice& device_;
  std::atomic<bool> done_{false};
  std::vector<double> micros_;
  std::thread thread_;
};

// A song whose 16 channels change program every 48 ticks (at 120 bpm and 96 ticks a quarter,
// a quarter second), each to another of 112 programs and four drum kits, with a note after each.
tam::test::Bytes ProgramChangingSong() {
  using tam::test::Bytes;
  using tam::test::Cat;
  using tam::test::Event;
  Bytes events = tam::test::Tempo(0, 500000);
  for (int step = 0; step < 16; ++step) {
    for (uint8_t channel = 0; channel < 16; ++channel) {
      const uint8_t program = channel == 9 ? static_cast<uint8_t>((step % 4) * 8)
                                           : static_cast<uint8_t>((step * 16 + channel * 7) % 112);
      events = Cat({events, Event(channel == 0 && step > 0 ? 48 : 0, {static_cast<uint8_t>(0xC0 | channel), program}),
                    Event(0, {static_cast<uint8_t>(0x90 | channel), 60, 90})});
    }
  }
  events = Cat({events, tam::test::EndOfTrack(96)});
  return tam::test::SmfBuilder().Header(0, 1, 96).Track(events).bytes();
}

// range(0): 1 the presets are kept before the song starts (as the game loads a song), 0 the
// song goes to the performance without that.
void BM_LongestCallbackWhileASongStarts(benchmark::State& state) {
  const bool kept = state.range(0) == 1;
  tam::bench::ScratchFolder scratch("tambala-callback-bench-");
  const std::string song = scratch.Root() + "programs.mid";
  tam::platform::WriteFileAtomically(song, ProgramChangingSong());
  double longest = 0, p99 = 0;
  size_t over_quarter = 0, pulls = 0;
  for (auto _ : state) {
    tam::platform::RealClock clock;
    CEarDS engine(AudioDevice::OpenOffline({kRate, kGamePeriod}));
    MusicOptions options;
    options.clock = &clock;
    engine.InitMusic(options);
    if (!engine.MusicInitialized()) {
      state.SkipWithError("no music engine");
      return;
    }
    auto& synth = dynamic_cast<tam::platform::FluidSynth&>(engine.GetPerformance()->Builtin());
    TimedStream stream(*engine.Device());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (kept) {
      if (!engine.LoadMusic(song)) {
        state.SkipWithError("the song does not load");
        return;
      }
      engine.Play();
    } else {
      auto bytes = tam::platform::ReadWholeFile(song);
      auto sequence = tam::ReadStandardMidiFile(*bytes, nullptr);
      engine.GetPerformance()->Load(std::make_unique<tam::MidiSequence>(std::move(*sequence)));
      engine.GetPerformance()->Play(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(4500));
    stream.Stop();
    // The song's last changes: channel 1 to program (15 * 16 + 7) % 112, the drums to kit 24.
    const auto one = synth.ChannelPreset(1);
    const auto drums = synth.ChannelPreset(9);
    if (!one || one->program != (15 * 16 + 7) % 112 || !drums || drums->bank != 128 || drums->program != 24) {
      state.SkipWithError("the song's program changes did not all reach the synthesizer");
      return;
    }
    std::vector<double> micros = stream.PullMicros();
    std::sort(micros.begin(), micros.end());
    pulls = micros.size();
    longest = micros.back();
    p99 = micros[micros.size() * 99 / 100];
    const double quarter = 1e6 * kGamePeriod / kRate / 4;
    over_quarter = static_cast<size_t>(std::count_if(micros.begin(), micros.end(), [&](double m) { return m > quarter; }));
    state.counters["audio_thread_reads"] = static_cast<double>(synth.SoundFontReadCount().playing);
  }
  state.counters["callbacks"] = static_cast<double>(pulls);
  state.counters["longest_ms"] = longest / 1000.0;
  state.counters["p99_ms"] = p99 / 1000.0;
  state.counters["quarter_period_ms"] = 1000.0 * kGamePeriod / kRate / 4;
  state.counters["over_quarter"] = static_cast<double>(over_quarter);
}
BENCHMARK(BM_LongestCallbackWhileASongStarts)->ArgName("kept")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
