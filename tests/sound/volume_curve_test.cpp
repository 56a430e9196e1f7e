/*
 * Checks the volume-to-attenuation curve at fixed points, then sweeps volumes 0 to 100 for order
 * and limits.
 */
#include "sound/volume_curve.h"

#include <gtest/gtest.h>

namespace tam {
namespace {

TEST(VolumeCurveTest, KnownPointsTruncateTowardZero) {
  struct Case {
    double volume;
    int32_t attenuation;
  };
  // 1 -> -5732.5 and 99 -> -8.09 show truncation toward zero (not rounding, not floor);
  // 100 -> -0.3125 truncates to 0.
  for (const Case c : {Case{0, -6000}, Case{1, -5732}, Case{5, -4772}, Case{10, -3796}, Case{25, -2000},
                       Case{50, -1000}, Case{75, -500}, Case{90, -149}, Case{95, -57}, Case{99, -8},
                       Case{100, 0}, Case{12.5, -3390}}) {
    EXPECT_EQ(VolumeAttenuation(c.volume), c.attenuation) << c.volume;
  }
}

TEST(VolumeCurveTest, RisesFromMinus6000ToZeroWithinTheBufferRange) {
  int32_t previous = VolumeAttenuation(0);
  // Counting whole tenths keeps rounding errors from adding up, so the last volume is exactly 100.
  for (int tenth = 1; tenth <= 1000; ++tenth) {
    const int32_t a = VolumeAttenuation(tenth / 10.0);
    // Equal neighbours must pass: the eleven volumes from 99 to 100 share at most nine values, -8
    // to 0.
    EXPECT_GE(a, previous) << tenth / 10.0;
    EXPECT_GE(a, -10000);
    EXPECT_LE(a, 0);
    previous = a;
  }
}

}  // namespace
}  // namespace tam
