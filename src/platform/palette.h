#pragma once
#include <array>
#include <cstdint>

namespace tam::platform {

// One palette entry in the byte order of a Windows bitmap colour table.
struct PaletteEntry {
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
  uint8_t flags = 0;
  bool operator==(const PaletteEntry&) const = default;
};

using Palette = std::array<PaletteEntry, 256>;

// Every component scaled by intensity/255 (intensity 0..255, truncating), as the fades need.
Palette ScalePalette(const Palette& source, int intensity);

// Index of the entry closest to (red, green, blue) in squared RGB distance; the lowest index
// wins a tie. Entries below `first` are not considered.
uint8_t NearestPaletteIndex(const Palette& palette, uint8_t red, uint8_t green, uint8_t blue,
                            int first = 0);

}  // namespace tam::platform
