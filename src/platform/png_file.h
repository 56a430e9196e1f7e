#pragma once
#include <string>

#include "platform/bitmap.h"

namespace tam::platform {

// Writes an 8-bit bitmap as an indexed-colour PNG with its palette (for screenshots).
bool WritePngFile(const std::string& path, const Bitmap& bitmap);

}  // namespace tam::platform
