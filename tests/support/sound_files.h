#pragma once
// Sound files of every kind made with libsndfile, for tests and benchmarks.
#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

namespace tam::testing_support {

// Opens `path` for writing in libsndfile `format`, writes the interleaved samples with `write`
// (sf_writef_float or sf_writef_short) and closes it; false when libsndfile refuses.
template <typename Sample, typename Writer>
bool WriteSamples(const std::string& path, int format, int channels, int rate, const std::vector<Sample>& samples,
                  Writer write) {
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = rate;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
  const bool written = write(file, samples.data(), frames) == frames;
  return sf_close(file) == 0 && written;
}

// Writes `samples` (interleaved, -1..1) as a sound file of libsndfile `format` (for example
// SF_FORMAT_WAV | SF_FORMAT_PCM_16); false when libsndfile refuses.
inline bool WriteSoundFile(const std::string& path, int format, int channels, int rate,
                           const std::vector<float>& samples) {
  return WriteSamples(path, format, channels, rate, samples, sf_writef_float);
}

// Writes 16-bit `samples` (interleaved) exactly as given; false when libsndfile refuses.
inline bool WriteSoundFile16(const std::string& path, int format, int channels, int rate,
                             const std::vector<short>& samples) {
  return WriteSamples(path, format, channels, rate, samples, sf_writef_short);
}

// A tone of `frames` frames: a sine of `hz` at amplitude 0.5 on the left (and every channel
// but the right), a sine of 1.5 * hz at amplitude 0.25 on the right.
inline std::vector<float> Tone(int channels, int rate, int frames, double hz = 440.0) {
  std::vector<float> out(static_cast<size_t>(channels) * frames);
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      const bool right = channels > 1 && c == 1;
      const double w = 2 * M_PI * (right ? 1.5 * hz : hz) * f / rate;
      out[static_cast<size_t>(f) * channels + c] = static_cast<float>((right ? 0.25 : 0.5) * std::sin(w));
    }
  }
  return out;
}

}  // namespace tam::testing_support
