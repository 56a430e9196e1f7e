// Writes the seed corpus of riff_wave_fuzz: WAVE files of the tests' writer in the shapes the
// reader meets (PCM mono and stereo, data before fmt, a longer fmt, a truncated data chunk).
// Usage: riff_wave_seeds <folder>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "sound/wav_fixture.h"

int main(int argc, char** argv) {
  using tam::test::MakeWav;
  using tam::test::WavParams;
  const std::vector<uint8_t> samples = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  WavParams stereo;
  stereo.channels = 2;
  WavParams reversed;
  reversed.data_before_fmt = true;
  WavParams extensible;
  extensible.format_tag = 0xFFFE;
  extensible.fmt_bytes = 40;
  WavParams truncated;
  truncated.data_size_claim = 4096;
  WavParams odd;
  odd.bits = 8;
  return tam::fuzz::WriteSeeds(argc, argv,
                               {
                                   {"mono.wav", MakeWav({}, samples)},
                                   {"stereo.wav", MakeWav(stereo, samples)},
                                   {"data_first.wav", MakeWav(reversed, samples)},
                                   {"extensible.wav", MakeWav(extensible, samples)},
                                   {"truncated.wav", MakeWav(truncated, samples)},
                                   {"odd.wav", MakeWav(odd, {1, 2, 3})},
                               });
}
