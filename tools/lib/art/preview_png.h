#pragma once
#include <string>

#include "art/rgba_image.h"
#include "platform/bitmap.h"

namespace tam::tools::art {

// The 8-bit bitmap seen through its own palette, as full colour.
RgbaImage BitmapToImage(const platform::Bitmap& bitmap);

// Writes a PNG of an image (alpha kept); false on failure.
bool WritePng(const std::string& path, const RgbaImage& image);

}  // namespace tam::tools::art
