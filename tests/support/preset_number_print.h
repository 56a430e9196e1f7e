#pragma once
// Presets in test messages as "bank:program".
#include <ostream>

#include "platform/fluid_preset_keeper.h"

namespace tam::platform {

inline void PrintTo(const PresetNumber& preset, std::ostream* os) { *os << preset.bank << ':' << preset.program; }

}  // namespace tam::platform
