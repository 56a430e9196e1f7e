#pragma once
#include <cstddef>
#include <span>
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

// The level our music is made at: a gated RMS (below) of -23 dBFS and never a sample above
// -1 dBFS. The game's menus play such music, and the synthesizer's gain brings the songs in
// play to the same level (see the sound engine).
inline constexpr double kMusicRmsDb = -23.0;
inline constexpr double kPeakCeilingDb = -1.0;
// The RMS of the music where it plays, as loudness meters gate it: the mean power of the
// 400 ms blocks (a new one every 100 ms, all channels) that are louder than -70 dBFS and than
// a tenth (-10 dB) of the mean of those; a quiet introduction or a pause counts less, so a
// piece that starts softly is as loud where it plays as one that does not. A buffer shorter
// than a block: its plain RMS. Linear, 0 for silence.
double GatedRmsLevel(std::span<const float> interleaved, int channels, int sample_rate);
double GatedRmsLevel(const AudioBuffer& buffer);
// The gain that brings `rms` (linear) to `rms_db` dBFS unless that would lift `peak` (linear)
// above `ceiling_db` dBFS, in which case the gain that puts the peak at the ceiling; 1 for
// silence.
double LevelGain(double rms, double peak, double rms_db, double ceiling_db);
// Scales the buffer by the LevelGain of its own gated RMS and peak and answers the gain.
double NormalizeLevel(AudioBuffer& buffer, double rms_db, double ceiling_db);

}  // namespace tam::tools
