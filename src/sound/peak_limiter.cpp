#include "sound/peak_limiter.h"

#include <algorithm>
#include <cmath>

namespace tam {

void PeakLimiter::Process(float& left, float& right, int rate) {
  if (rate != rate_ && rate > 0) {
    rate_ = rate;
    release_ = 1.0 - std::exp(-1.0 / (kReleaseSeconds * rate));
  }
  // In double: the last steps back to 1 are far below a float's resolution there.
  gain_ += (1.0 - gain_) * release_;
  if (gain_ > 1.0 - 1e-6) gain_ = 1.0;  // -0.00001 dB: back
  const double peak = std::max(std::fabs(left), std::fabs(right));
  if (peak * gain_ > kCeiling) gain_ = kCeiling / peak;
  if (gain_ == 1.0) return;
  // The product may round a hair above the ceiling: it is held there.
  left = std::clamp(static_cast<float>(left * gain_), -kCeiling, kCeiling);
  right = std::clamp(static_cast<float>(right * gain_), -kCeiling, kCeiling);
}

}  // namespace tam
