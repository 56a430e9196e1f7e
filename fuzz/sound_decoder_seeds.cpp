// Writes the seed corpus of sound_decoder_fuzz: short sounds of the kinds chart packs use (WAV
// of every depth, mono and stereo, Ogg Vorbis, FLAC), made with libsndfile.
// Usage: sound_decoder_seeds <folder>
#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "support/sound_files.h"

int main(int argc, char** argv) {
  const auto folder = tam::fuzz::SeedFolder(argc, argv);
  if (!folder) return 2;
  std::error_code error;
  std::filesystem::create_directories(*folder, error);
  const struct {
    const char* name;
    int format;
    int channels;
    int rate;
  } seeds[] = {
      {"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 11025},
      {"s16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100},
      {"s24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 48000},
      {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 22050},
      {"extensible.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, 32000},
      {"s16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100},
      {"vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050},
  };
  for (const auto& seed : seeds) {
    const std::string path = (*folder / (std::string("seed-") + seed.name)).string();
    const auto tone = tam::testing_support::Tone(seed.channels, seed.rate, seed.rate / 50);
    if (!tam::testing_support::WriteSoundFile(path, seed.format, seed.channels, seed.rate, tone)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
