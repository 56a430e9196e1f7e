// Writes the seed corpus of sound_decoder_fuzz: short sounds of the kinds chart packs use (WAV
// of every depth, mono and stereo, Ogg Vorbis, FLAC), made with libsndfile, and an Ogg Vorbis
// file that ends after its first page (libvorbis leaks on it: the target must not report that).
// Usage: sound_decoder_seeds <folder>
#include <sndfile.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "support/sound_files.h"

namespace {

// The first page of the Ogg stream in `bytes` (for Vorbis: the identification header alone),
// or nothing when `bytes` does not start with a whole page.
std::span<const uint8_t> FirstOggPage(std::span<const uint8_t> bytes) {
  constexpr size_t kHeader = 27;  // "OggS", version, type, position, serial, sequence, CRC, count
  if (bytes.size() < kHeader || std::string(bytes.begin(), bytes.begin() + 4) != "OggS") return {};
  const size_t segments = bytes[26];
  if (bytes.size() < kHeader + segments) return {};
  size_t length = kHeader + segments;
  for (size_t i = 0; i < segments; ++i) length += bytes[kHeader + i];
  return length <= bytes.size() ? bytes.first(length) : std::span<const uint8_t>{};
}

}  // namespace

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

  std::ifstream vorbis(*folder / "seed-vorbis.ogg", std::ios::binary);
  const std::vector<uint8_t> whole{std::istreambuf_iterator<char>(vorbis), std::istreambuf_iterator<char>()};
  const auto first_page = FirstOggPage(whole);
  const std::string cut = (*folder / "seed-vorbis-first-page.ogg").string();
  if (first_page.empty() || first_page.size() == whole.size() || !tam::fuzz::WriteBytes(cut, first_page)) {
    std::fprintf(stderr, "cannot write %s\n", cut.c_str());
    return 1;
  }
  return 0;
}
