#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/bitmap.h"

namespace tam::platform {

// Reads an 8-bit Windows bitmap (uncompressed or RLE8, bottom-up or top-down) with its
// colour table. Anything else, or a damaged file, gives nullopt; nothing is read past the end.
std::optional<Bitmap> ReadBmpFile(const std::string& path);
std::optional<Bitmap> ReadBmp(std::span<const uint8_t> bytes);

// Writes an uncompressed bottom-up 8-bit bitmap with all 256 colour-table entries.
bool WriteBmpFile(const std::string& path, const Bitmap& bitmap);
std::vector<uint8_t> EncodeBmp(const Bitmap& bitmap);

}  // namespace tam::platform
