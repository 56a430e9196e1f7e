#pragma once
#include <cstdint>
#include <vector>

#include "platform/palette.h"

namespace tam::platform {

// An 8-bit bitmap: rows top-down, one byte per pixel (a palette index), no row padding,
// with the colour table it was drawn for.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height bytes
  Palette palette{};

  Bitmap() = default;
  Bitmap(int w, int h, uint8_t fill = 0)
      : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}

  bool Empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
  uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
  const uint8_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * width; }
  uint8_t At(int x, int y) const { return Row(y)[x]; }
};

}  // namespace tam::platform
