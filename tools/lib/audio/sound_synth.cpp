/*
 * Renders a SoundRecipe to interleaved float samples. RenderSound gives each layer to RenderLayer,
 * which returns a mono signal as long as the whole sound, then pans and sums these into the
 * buffer. Echo, fade and peak gain follow in that order, each working on the result of the one
 * before. The code relies on limits the recipe parser enforces, such as a release above zero and
 * an echo delay of at least 0.005 s.
 */
#include "audio/sound_synth.h"

#include <cmath>
#include <numbers>

#include "audio/biquad.h"

namespace tam::tools {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kLn1000 = 6.907755278982137;  // e^-kLn1000 is -60 dB

double Fraction(double x) { return x - std::floor(x); }

// Band-limiting correction for a step in a waveform at phase 0 (polynomial BLEP).
double PolyBlep(double t, double dt) {
  // t is the phase and dt the phase step per sample, so only the samples within one step of the
  // jump are changed. The correction rises from 0 to 1 before the jump and from -1 to 0 after it;
  // with dt 0.1 and t 0.05 it is -0.25.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

class Noise {
 public:
  // The generator is a xorshift, which would stay at zero forever if it started there; setting the
  // lowest bit rules that out.
  explicit Noise(uint32_t seed) : state_(seed * 2654435761u | 1u) {}
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The state covers 1 to 2^32 - 1, so the result lies strictly between -1 and 1.
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  uint32_t state_;
};

// Renders one layer into a mono buffer that spans the whole sound.
std::vector<double> RenderLayer(const ToneLayer& layer, size_t frames, int rate) {
  std::vector<double> out(frames, 0.0);
  const size_t start = static_cast<size_t>(std::llround(layer.at * rate));
  // 1200 cents are one octave, a factor of 2. Base and target get the same factor, so detuning
  // shifts a glide without changing its interval.
  const double base = layer.freq * std::pow(2.0, layer.detune_cents / 1200.0);
  const double target = layer.glide_to * std::pow(2.0, layer.detune_cents / 1200.0);
  // Rounding can put the start at or past the last frame; the min keeps the unsigned subtraction
  // from wrapping.
  const double sound_left = static_cast<double>(frames - std::min(start, frames)) / rate;
  const double glide_time = layer.sweep > 0.0 ? layer.sweep
                            : layer.length > 0.0 ? layer.length
                                                 : sound_left;
  const double fm_decay = layer.fm_decay > 0.0 ? layer.fm_decay : layer.decay;
  const double gain = FromDecibels(layer.gain_db);
  Biquad low = layer.lowpass > 0.0 ? Biquad::LowPass(layer.lowpass, layer.q, rate) : Biquad();
  Biquad high = layer.highpass > 0.0 ? Biquad::HighPass(layer.highpass, layer.q, rate) : Biquad();
  Noise noise(layer.seed);
  double phase = 0.0;
  double mod_phase = 0.0;
  for (size_t n = start; n < frames; ++n) {
    const double t = static_cast<double>(n - start) / rate;
    double env = 1.0;
    // The attack is half a cosine from 0 to 1. The decay begins after attack and hold; with decay
    // 0.5 the level is 30 dB down after 0.25 s.
    if (t < layer.attack) env = 0.5 - 0.5 * std::cos(kPi * t / layer.attack);
    else if (layer.decay > 0.0 && t > layer.attack + layer.hold)
      env = std::exp(-kLn1000 * (t - layer.attack - layer.hold) / layer.decay);
    // The release multiplies the envelope, so it starts from whatever level attack or decay has
    // reached and makes no jump. After it the loop can stop, as the buffer is already zero.
    if (layer.length > 0.0 && t >= layer.length) {
      const double r = (t - layer.length) / layer.release;
      if (r >= 1.0) break;
      env *= 0.5 + 0.5 * std::cos(kPi * r);
    }
    double freq = base;
    // Interpolates the ratio, so pitch moves evenly: halfway from 440 to 880 Hz is about 622 Hz,
    // not 660. The min holds the target once the glide is over.
    if (target > 0.0) freq = base * std::pow(target / base, std::min(t / glide_time, 1.0));
    const double dt = freq / rate;
    double value = 0.0;
    switch (layer.wave) {
      case Waveform::kSine: {
        double modulation = 0.0;
        if (layer.fm_ratio > 0.0) {
          const double depth = fm_decay > 0.0 ? layer.fm_index * std::exp(-kLn1000 * t / fm_decay)
                                              : layer.fm_index;
          modulation = depth * std::sin(2.0 * kPi * mod_phase);
          // The modulator advances by a multiple of the carrier's step, so the ratio holds during
          // a glide.
          mod_phase = Fraction(mod_phase + dt * layer.fm_ratio);
        }
        value = std::sin(2.0 * kPi * phase + modulation);
        break;
      }
      // The quarter-cycle shift makes the wave start at 0 and rise, as the sine does.
      case Waveform::kTriangle: value = 1.0 - 4.0 * std::fabs(Fraction(phase + 0.25) - 0.5); break;
      case Waveform::kSaw: value = 2.0 * phase - 1.0 - PolyBlep(phase, dt); break;
      case Waveform::kSquare:
        // A square has two jumps: up at phase 0, and down at 0.5, whose correction is subtracted
        // half a cycle later.
        value = (phase < 0.5 ? 1.0 : -1.0) + PolyBlep(phase, dt) - PolyBlep(Fraction(phase + 0.5), dt);
        break;
      case Waveform::kNoise: value = noise.Next(); break;
    }
    // Adding up steps keeps the wave continuous while the frequency changes, and wrapping keeps
    // the phase in the range PolyBlep expects.
    phase = Fraction(phase + dt);
    // The filters run before the envelope, so their ringing fades with the layer.
    out[n] = low.Process(high.Process(value)) * env * gain;
  }
  return out;
}

void ApplyEcho(const EchoEffect& echo, AudioBuffer& buffer) {
  const size_t frames = buffer.Frames();
  const size_t delay = static_cast<size_t>(std::llround(echo.delay * buffer.sample_rate));
  const int channels = buffer.channels;
  // Repeat lines per side; in ping-pong stereo each repeat changes side.
  std::vector<double> left(frames, 0.0);
  std::vector<double> right(frames, 0.0);
  const double damping_cutoff = echo.lowpass > 0.0 ? echo.lowpass : buffer.sample_rate * 0.45;
  OnePoleLowPass damp_left(damping_cutoff, buffer.sample_rate);
  OnePoleLowPass damp_right(damping_cutoff, buffer.sample_rate);
  // Frame n reads the repeat lines at n - delay, so the delay must be at least one frame for those
  // values to be finished.
  for (size_t n = delay; n < frames; ++n) {
    const size_t m = n - delay;
    double in_left = buffer.samples[m * channels];
    double in_right = channels == 2 ? buffer.samples[m * channels + 1] : in_left;
    if (channels == 2 && echo.ping_pong) {
      const double mono = 0.5 * (in_left + in_right);
      // Only the left line receives the input; the right is fed by the left and feeds it back.
      // With feedback 0.3 the repeats before damping are 1 left, 0.3 right, 0.09 left. Damping
      // sits inside the loop, so each repeat is duller.
      left[n] = damp_left.Process(mono + echo.feedback * right[m]);
      right[n] = damp_right.Process(echo.feedback * left[m]);
    } else {
      left[n] = damp_left.Process(in_left + echo.feedback * left[m]);
      right[n] = damp_right.Process(in_right + echo.feedback * right[m]);
    }
  }
  // A separate pass, because mixing in the first loop would feed the repeats back in as dry input.
  for (size_t n = 0; n < frames; ++n) {
    buffer.samples[n * channels] += static_cast<float>(echo.mix * left[n]);
    if (channels == 2) buffer.samples[n * channels + 1] += static_cast<float>(echo.mix * right[n]);
  }
}

}  // namespace

AudioBuffer RenderSound(const SoundRecipe& recipe) {
  AudioBuffer buffer;
  buffer.sample_rate = recipe.sample_rate;
  buffer.channels = recipe.channels;
  const size_t frames = static_cast<size_t>(std::llround(recipe.length * recipe.sample_rate));
  buffer.samples.assign(frames * recipe.channels, 0.0f);
  for (const auto& layer : recipe.layers) {
    const auto mono = RenderLayer(layer, frames, recipe.sample_rate);
    // Equal-power pan, scaled so that a centred layer keeps its level on both sides.
    const double angle = (layer.pan + 1.0) * kPi / 4.0;
    // At pan -1 the left factor is about 1.414 and the right 0, so a layer at one side is 3 dB
    // louder there than when centred.
    const double to_left = std::numbers::sqrt2 * std::cos(angle);
    const double to_right = std::numbers::sqrt2 * std::sin(angle);
    for (size_t n = 0; n < frames; ++n) {
      if (recipe.channels == 1) {
        buffer.samples[n] += static_cast<float>(mono[n]);
      } else {
        buffer.samples[2 * n] += static_cast<float>(mono[n] * to_left);
        buffer.samples[2 * n + 1] += static_cast<float>(mono[n] * to_right);
      }
    }
  }
  if (recipe.echo.enabled) ApplyEcho(recipe.echo, buffer);
  // Limited to the sound's length, so that frames - fade cannot wrap below zero.
  const size_t fade = std::min(frames, static_cast<size_t>(std::llround(recipe.fade * recipe.sample_rate)));
  for (size_t i = 0; i < fade; ++i) {
    // Reaches exactly 0 on the last frame.
    const double g = 0.5 + 0.5 * std::cos(kPi * static_cast<double>(i + 1) / static_cast<double>(fade));
    const size_t n = frames - fade + i;
    for (int c = 0; c < recipe.channels; ++c) buffer.samples[n * recipe.channels + c] *= static_cast<float>(g);
  }
  // Comes last so that the peak is measured after echo and fade; until then the summed layers may
  // exceed 1.
  NormalizePeak(buffer, recipe.peak_db);
  return buffer;
}

}  // namespace tam::tools
