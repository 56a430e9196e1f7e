// The audio callback's cost: one 256-frame period (5.3 ms at 48 kHz) with 0 to 512 playing
// buffers of mixed formats (charts start 20 and more key sounds in one instant, and long ones
// keep sounding), and with 64 playing among the 1,295 loaded key sounds of the largest chart.
// Run with --benchmark_repetitions=9 for the median. Each run fails unless its last period
// sounds when buffers play and is silent when none do.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/mixer.h"

namespace {

// Whether the period holds sound exactly when buffers play, and says so in the state.
bool HeardAsPlaying(benchmark::State& state, const std::vector<float>& out, int playing) {
  const bool sounding = std::any_of(out.begin(), out.end(), [](float v) { return std::abs(v) > 1e-6f; });
  if (sounding != (playing > 0)) {
    state.SkipWithError((std::to_string(playing) + " buffers play but the period is " + (sounding ? "sound" : "silence")).c_str());
    return false;
  }
  state.counters["playing"] = playing;
  return true;
}

using tam::platform::Mixer;
using tam::platform::PcmFormat;
using tam::platform::PlayMode;
using tam::platform::SoundBuffer;

void BM_MixerPeriod(benchmark::State& state) {
  Mixer mixer;
  mixer.Prepare(48000, 256);
  const PcmFormat formats[] = {{2, 16, 44100}, {1, 16, 22050}, {2, 16, 48000}, {1, 8, 11025},
                               {2, 8, 22050},  {1, 16, 44100}, {2, 16, 32000}, {1, 16, 48000}};
  const int count = static_cast<int>(state.range(0));
  std::vector<SoundBuffer> buffers;
  for (int i = 0; i < count; ++i) {
    const PcmFormat& format = formats[i % 8];
    const uint32_t bytes = 4 * 44100;  // a few seconds of a key sound
    auto buffer = mixer.CreateBuffer(format, bytes);
    std::vector<uint8_t> noise(bytes);
    for (uint32_t b = 0; b < bytes; ++b) noise[b] = static_cast<uint8_t>((b * 2654435761u) >> 24);
    buffer->Write(0, noise);
    buffer->SetVolume(-300 * i);
    buffer->Play(PlayMode::kLoop);
    buffers.push_back(std::move(*buffer));
  }
  std::vector<float> out(2 * 256);
  for (auto _ : state) {
    mixer.Render(out.data(), 256);
    benchmark::DoNotOptimize(out.data());
  }
  if (!HeardAsPlaying(state, out, count)) return;
  state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_MixerPeriod)->Arg(0)->Arg(1)->Arg(8)->Arg(64)->Arg(256)->Arg(512);

void BM_MixerPeriodAmongLoadedKeySounds(benchmark::State& state) {
  Mixer mixer;
  mixer.Prepare(48000, 256);
  const int loaded = 1295;
  const int playing = static_cast<int>(state.range(0));
  std::vector<SoundBuffer> buffers;
  const uint32_t bytes = 2 * 2 * 44100;  // one second of 16-bit stereo
  std::vector<uint8_t> noise(bytes);
  for (uint32_t b = 0; b < bytes; ++b) noise[b] = static_cast<uint8_t>((b * 2654435761u) >> 24);
  for (int i = 0; i < loaded; ++i) {
    auto buffer = mixer.CreateBuffer({2, 16, 44100}, bytes);
    buffer->Write(0, noise);
    // Spread over the slots, as sounds of a chart are.
    if (i % (loaded / playing) == 0 && i / (loaded / playing) < playing) buffer->Play(PlayMode::kLoop);
    buffers.push_back(std::move(*buffer));
  }
  std::vector<float> out(2 * 256);
  for (auto _ : state) {
    mixer.Render(out.data(), 256);
    benchmark::DoNotOptimize(out.data());
  }
  if (!HeardAsPlaying(state, out, playing)) return;
  state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_MixerPeriodAmongLoadedKeySounds)->Arg(64);

}  // namespace
