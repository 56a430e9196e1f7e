#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tam::tools::art {

// One straight (not premultiplied) RGBA pixel.
struct Rgba {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;
  bool operator==(const Rgba&) const = default;
};

// A picture in full colour before it is quantised: rows top-down, no padding.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<Rgba> pixels;

  RgbaImage() = default;
  RgbaImage(int w, int h, Rgba fill = {})
      : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}

  Rgba& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const Rgba& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

}  // namespace tam::tools::art
