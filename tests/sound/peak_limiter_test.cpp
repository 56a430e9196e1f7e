/*
 * Checks PeakLimiter, which scales both samples of a stereo frame in place by one gain so that
 * neither passes kCeiling. The gain falls at once on a loud frame, recovers over later ones and is
 * remembered between calls, so tests of a single loud frame begin with a fresh limiter.
 */
#include "sound/peak_limiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tam {
namespace {

constexpr int kRate = 48000;

TEST(PeakLimiterTest, FramesBelowTheCeilingPassAsTheyAre) {
  PeakLimiter limiter;
  // The last frame sits exactly on the ceiling, which still counts as not too loud.
  const float frames[][2] = {{0.0f, 0.0f}, {0.5f, -0.25f}, {-0.89f, 0.89f}, {PeakLimiter::kCeiling, -0.1f}};
  for (const auto& f : frames) {
    float left = f[0], right = f[1];
    limiter.Process(left, right, kRate);
    EXPECT_EQ(left, f[0]);
    EXPECT_EQ(right, f[1]);
  }
  EXPECT_EQ(limiter.Gain(), 1.0);
}

TEST(PeakLimiterTest, ALouderFrameIsBroughtToTheCeilingWithBothSidesAlike) {
  const struct {
    float left, right;
  } cases[] = {{2.0f, 1.0f}, {-1.5f, 0.3f}, {0.2f, -8.0f}, {1.0f, 1.0f}};
  for (const auto& c : cases) {
    PeakLimiter limiter;
    float left = c.left, right = c.right;
    limiter.Process(left, right, kRate);
    EXPECT_FLOAT_EQ(std::max(std::fabs(left), std::fabs(right)), PeakLimiter::kCeiling) << c.left << " " << c.right;
    // Cross products compare the ratios without dividing: for 2 and 1, left times 1 must equal
    // right times 2.
    EXPECT_FLOAT_EQ(left * c.right, right * c.left) << "the balance of the two sides stays";
  }
}

// After a loud frame the gain comes back to 1 with a time constant of a tenth of a second (at
// any rate): quiet frames after it are a little softer at first, and within two seconds
// untouched again.
TEST(PeakLimiterTest, TheGainComesBackOverATenthOfASecond) {
  for (int rate : {44100, 48000}) {
    PeakLimiter limiter;
    float left = 2.0f, right = 0.0f;
    limiter.Process(left, right, rate);
    const double reduced = limiter.Gain();
    ASSERT_LT(reduced, 0.5f);
    const int tenth = rate / 10;
    for (int i = 0; i < tenth; ++i) {
      float l = 0.1f, r = 0.1f;
      limiter.Process(l, r, rate);
      ASSERT_LE(l, 0.1f);
    }
    // After one time constant, e^-1 or about 37% of the missing gain remains.
    EXPECT_NEAR(1.0 - limiter.Gain(), (1.0 - reduced) * std::exp(-1.0), 1e-3) << rate;
    for (int i = 0; i < 2 * rate; ++i) {
      float l = 0.1f, r = 0.1f;
      limiter.Process(l, r, rate);
    }
    // A pure exponential would still fall slightly short here, so the gain must land on 1 itself.
    EXPECT_EQ(limiter.Gain(), 1.0) << rate << ": back to 1, so what follows passes as it is";
  }
}

TEST(PeakLimiterTest, NoFrameOfALoudSignalPassesTheCeiling) {
  PeakLimiter limiter;
  for (int n = 0; n < kRate; ++n) {
    // Every 2400 frames the peak switches between 3.0 and 0.6, so loud stretches return while the
    // gain is still recovering.
    const float s = 3.0f * std::sin(2.0f * 3.14159265f * 220.0f * n / kRate) * (n % 4800 < 2400 ? 1.0f : 0.2f);
    float left = s, right = -0.7f * s;
    limiter.Process(left, right, kRate);
    ASSERT_LE(std::max(std::fabs(left), std::fabs(right)), PeakLimiter::kCeiling) << n;
  }
}

}  // namespace
}  // namespace tam
