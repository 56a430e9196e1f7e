/*
 * Measures the loudness of interleaved float audio and rescales or filters it in place. Levels are
 * linear amplitudes, and decibels appear only at the edges, through the two conversion functions.
 * The normalizing functions measure the untouched buffer first, then multiply every sample by one
 * gain, so the balance between channels is kept. Silence gives a gain of 1, which avoids a
 * division by zero.
 */
#include "audio/audio_buffer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace tam::tools {

double PeakLevel(const AudioBuffer& buffer) {
  double peak = 0.0;
  for (float s : buffer.samples) peak = std::max(peak, static_cast<double>(std::fabs(s)));
  return peak;
}

double RmsLevel(const AudioBuffer& buffer) {
  if (buffer.samples.empty()) return 0.0;
  double sum = 0.0;
  for (float s : buffer.samples) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(buffer.samples.size()));
}

// The factor 20 suits amplitudes, not powers: 0.1 gives -20 dB.
double ToDecibels(double level) {
  if (level <= 0.0) return -std::numeric_limits<double>::infinity();
  return 20.0 * std::log10(level);
}

double FromDecibels(double decibels) { return std::pow(10.0, decibels / 20.0); }

void BlockDc(AudioBuffer& buffer, double cutoff, Looping looping) {
  const size_t frames = buffer.Frames();
  if (frames == 0) return;
  // The feedback factor lies just below 1 for low cutoffs: 20 Hz at 44100 Hz gives about 0.997.
  const double r = std::exp(-2.0 * std::numbers::pi * cutoff / buffer.sample_rate);
  // A second of lead-in is far longer than the filter's memory (1 / (2 pi cutoff)).
  const size_t lead = std::min(frames, static_cast<size_t>(buffer.sample_rate));
  for (int c = 0; c < buffer.channels; ++c) {
    auto at = [&](size_t n) -> float& { return buffer.samples[n * buffer.channels + c]; };
    double previous_in = 0.0;
    double previous_out = 0.0;
    if (looping == Looping::kYes) {
      // This pass only warms up the state and writes nothing, so the main pass below still reads
      // unfiltered samples.
      for (size_t n = frames - lead; n < frames; ++n) {
        previous_out = at(n) - previous_in + r * previous_out;
        previous_in = at(n);
      }
    }
    for (size_t n = 0; n < frames; ++n) {
      // Keep the input before it is overwritten, since the next step needs the unfiltered value.
      const double in = at(n);
      previous_out = in - previous_in + r * previous_out;
      previous_in = in;
      at(n) = static_cast<float>(previous_out);
    }
  }
}

double NormalizePeak(AudioBuffer& buffer, double peak_db) {
  const double peak = PeakLevel(buffer);
  if (peak <= 0.0) return 1.0;
  const double gain = FromDecibels(peak_db) / peak;
  for (float& s : buffer.samples) s = static_cast<float>(s * gain);
  return gain;
}

double LevelGain(double rms, double peak, double rms_db, double ceiling_db) {
  if (rms <= 0.0 || peak <= 0.0) return 1.0;
  // The smaller gain meets both limits. With rms 0.05, peak 0.9, -23 dB and a -1 dB ceiling, the
  // candidates are about 1.42 and 0.99, so the peak decides.
  return std::min(FromDecibels(rms_db) / rms, FromDecibels(ceiling_db) / peak);
}

double GatedRmsLevel(std::span<const float> interleaved, int channels, int sample_rate) {
  if (channels <= 0 || sample_rate <= 0 || interleaved.empty()) return 0.0;
  const size_t frames = interleaved.size() / static_cast<size_t>(channels);
  const size_t block = static_cast<size_t>(sample_rate) * 4 / 10;
  const size_t step = static_cast<size_t>(sample_rate) / 10;
  auto power = [&](size_t first, size_t count) {
    double sum = 0.0;
    for (size_t i = first * channels; i < (first + count) * channels; ++i)
      sum += static_cast<double>(interleaved[i]) * interleaved[i];
    return sum / static_cast<double>(count * channels);
  };
  if (frames < block) return std::sqrt(power(0, frames));
  std::vector<double> blocks;
  // Only full blocks count, so a tail that fills none is not measured. One second at 44100 Hz
  // gives 7 blocks of 17640 frames.
  for (size_t first = 0; first + block <= frames; first += step) blocks.push_back(power(first, block));
  auto gated_mean = [&](double threshold) {
    double sum = 0.0;
    size_t count = 0;
    for (double p : blocks)
      if (p > threshold) sum += p, ++count;
    return count > 0 ? sum / static_cast<double>(count) : 0.0;
  };
  // Blocks hold power, so the amplitude threshold is squared.
  const double absolute = gated_mean(FromDecibels(-70.0) * FromDecibels(-70.0));
  // A tenth in power is -10 dB. Block powers 0.01 and 0.0001 average 0.00505, so the gate is
  // 0.000505, only the first remains and the result is 0.1.
  return std::sqrt(gated_mean(absolute * 0.1));
}

double GatedRmsLevel(const AudioBuffer& buffer) {
  return GatedRmsLevel(buffer.samples, buffer.channels, buffer.sample_rate);
}

double NormalizeLevel(AudioBuffer& buffer, double rms_db, double ceiling_db) {
  const double gain = LevelGain(GatedRmsLevel(buffer), PeakLevel(buffer), rms_db, ceiling_db);
  for (float& s : buffer.samples) s = static_cast<float>(s * gain);
  return gain;
}

}  // namespace tam::tools
