/*
 * Derives filter coefficients from a cutoff and a sample rate in Hz. Design gives the unnormalised
 * second-order set, and both Biquad factories divide it by a0, so that Process needs no division;
 * the one-pole filter needs a single smoothing factor.
 */
#include "audio/biquad.h"

#include <cmath>
#include <numbers>

namespace tam::tools {
namespace {

struct Raw {
  double b0, b1, b2, a0, a1, a2;
};

Raw Design(double cutoff, double q, double sample_rate, bool low) {
  // A cutoff of 11025 Hz at 44100 Hz gives w0 = pi / 2 and c = 0, so the low-pass b terms are 0.5,
  // 1, 0.5.
  const double w0 = 2.0 * std::numbers::pi * cutoff / sample_rate;
  const double alpha = std::sin(w0) / (2.0 * q);
  const double c = std::cos(w0);
  if (low) return {(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha};
  return {(1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha};
}

}  // namespace

Biquad Biquad::LowPass(double cutoff, double q, double sample_rate) {
  const Raw r = Design(cutoff, q, sample_rate, true);
  Biquad f;
  f.b0_ = r.b0 / r.a0;
  f.b1_ = r.b1 / r.a0;
  f.b2_ = r.b2 / r.a0;
  f.a1_ = r.a1 / r.a0;
  f.a2_ = r.a2 / r.a0;
  return f;
}

Biquad Biquad::HighPass(double cutoff, double q, double sample_rate) {
  const Raw r = Design(cutoff, q, sample_rate, false);
  Biquad f;
  f.b0_ = r.b0 / r.a0;
  f.b1_ = r.b1 / r.a0;
  f.b2_ = r.b2 / r.a0;
  f.a1_ = r.a1 / r.a0;
  f.a2_ = r.a2 / r.a0;
  return f;
}

OnePoleLowPass::OnePoleLowPass(double cutoff, double sample_rate)
    : coefficient_(1.0 - std::exp(-2.0 * std::numbers::pi * cutoff / sample_rate)) {}

}  // namespace tam::tools
