// The audio callback's cost: one 256-frame period with 8 playing buffers of mixed formats
// (what a busy key-sound passage asks of the mixer).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/mixer.h"

namespace {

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
  state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_MixerPeriod)->Arg(8)->Arg(1)->Arg(0);

}  // namespace
