#include "sound/volume_curve.h"

namespace tam {

int32_t VolumeAttenuation(double volume) {
  const double v = volume;
  const double level = 60.0 - 2.73303125 * v + 0.058645625 * v * v - 0.00058625 * v * v * v +
                       0.000002131 * v * v * v * v;
  // The conversion truncates toward zero, as the curve is defined.
  return static_cast<int32_t>(-100.0 * level);
}

}  // namespace tam
