#pragma once

namespace tam::tools {

// A second-order filter (the audio cookbook's low-pass and high-pass), direct form I.
class Biquad {
 public:
  // Filters that pass below (above) `cutoff` Hz with resonance `q` (0.7071: flat, no peak).
  static Biquad LowPass(double cutoff, double q, double sample_rate);
  static Biquad HighPass(double cutoff, double q, double sample_rate);
  // Passes the signal unchanged.
  Biquad() = default;

  // Filters one sample.
  double Process(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// A one-pole low-pass, used to damp echo repeats.
class OnePoleLowPass {
 public:
  OnePoleLowPass(double cutoff, double sample_rate);
  // Filters one sample.
  double Process(double x) {
    state_ += coefficient_ * (x - state_);
    return state_;
  }

 private:
  double coefficient_ = 1.0;
  double state_ = 0.0;
};

}  // namespace tam::tools
