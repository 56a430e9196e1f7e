#pragma once
#include <cstddef>
#include <vector>

namespace tam::tools {

// Interleaved floating-point audio, full scale at +-1.0.
struct AudioBuffer {
  int sample_rate = 44100;
  int channels = 2;
  std::vector<float> samples;  // frames * channels values, channel 0 first

  size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
  double Seconds() const { return static_cast<double>(Frames()) / sample_rate; }
};

// Largest absolute sample value (0 for an empty buffer).
double PeakLevel(const AudioBuffer& buffer);
// Root mean square over all samples of all channels (0 for an empty buffer).
double RmsLevel(const AudioBuffer& buffer);
// Decibels relative to full scale of a linear level; -inf for 0.
double ToDecibels(double level);
double FromDecibels(double decibels);
// Removes DC and what lies far below hearing with a first-order high-pass at `cutoff` Hz.
// For a looped buffer the filter starts in the state it ends in, so the loop point stays
// continuous.
enum class Looping { kNo, kYes };
void BlockDc(AudioBuffer& buffer, double cutoff, Looping looping);
// Scales the buffer so that its peak is `peak_db` dBFS and answers the gain applied (1 for a
// silent buffer, which stays silent).
double NormalizePeak(AudioBuffer& buffer, double peak_db);

}  // namespace tam::tools
