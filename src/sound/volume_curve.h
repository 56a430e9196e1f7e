#pragma once
#include <cstdint>

namespace tam {

// The volume curve shared by every sound buffer and the MIDI master volume: a volume of
// 0..100 as an attenuation in hundredths of a decibel, -6000 at 0, -2000 at 25, -1000 at 50,
// -500 at 75 and 0 at 100 (the polynomial truncated toward zero).
int32_t VolumeAttenuation(double volume);

}  // namespace tam
