/*
 * Reduces full-colour images to palette indexes. For every pixel, Quantize first settles
 * transparency, then adds the dither offset, and last asks NearestFinder for the closest permitted
 * entry under ColourDistance. The finder keeps its candidate list and cache for one call, so
 * repeated colours skip the search.
 */
#include "art/quantize.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tam::tools::art {
namespace {

constexpr std::array<std::array<int, 8>, 8> kBayer8 = {{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

// Nearest-colour lookup over the allowed entries, with a small direct-mapped cache because
// pictures repeat colours a lot.
class NearestFinder {
 public:
  NearestFinder(const platform::Palette& palette, const IndexSet& allowed) : palette_(palette) {
    for (int i = 0; i < 256; ++i) {
      if (allowed.test(static_cast<size_t>(i))) candidates_.push_back(static_cast<uint8_t>(i));
    }
    // Real keys use 24 bits, so ~0u can never match and marks a slot as empty.
    cache_keys_.assign(kCacheSize, ~0u);
    cache_values_.assign(kCacheSize, 0);
  }

  bool Empty() const { return candidates_.empty(); }

  // Components must be 0..255, or they would spill into each other's bits in the key. At least one
  // candidate must exist, which Quantize checks through Empty().
  uint8_t Find(int r, int g, int b) {
    const uint32_t key = (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
                         static_cast<uint32_t>(b);
    const uint32_t slot = (key * 2654435761u) >> (32 - kCacheBits);
    // The full key is compared because different colours can share a slot; the newer one simply
    // replaces the older.
    if (cache_keys_[slot] == key) return cache_values_[slot];
    uint8_t best = candidates_.front();
    int best_distance = -1;
    for (uint8_t index : candidates_) {
      const auto& e = palette_[index];
      const int d = ColourDistance(r, g, b, e.red, e.green, e.blue);
      // The strict comparison lets the lowest index win a tie.
      if (best_distance < 0 || d < best_distance) {
        best_distance = d;
        best = index;
        if (d == 0) break;
      }
    }
    cache_keys_[slot] = key;
    cache_values_[slot] = best;
    return best;
  }

 private:
  static constexpr int kCacheBits = 16;
  static constexpr size_t kCacheSize = size_t{1} << kCacheBits;
  // Held by reference, so the palette must outlive the finder.
  const platform::Palette& palette_;
  std::vector<uint8_t> candidates_;
  std::vector<uint32_t> cache_keys_;
  std::vector<uint8_t> cache_values_;
};

}  // namespace

int ColourDistance(int r1, int g1, int b1, int r2, int g2, int b2) {
  const int mean_red = (r1 + r2) / 2;
  const int dr = r1 - r2;
  const int dg = g1 - g2;
  const int db = b1 - b2;
  // The weights are scaled by 256. At mean red 0, red counts about 2 and blue about 3; at 255
  // these swap, while green stays at 4. The largest product, 767 * 255 * 255, is near 50 million
  // and fits an int.
  return (((512 + mean_red) * dr * dr) >> 8) + 4 * dg * dg + (((767 - mean_red) * db * db) >> 8);
}

std::optional<platform::Bitmap> Quantize(const RgbaImage& image, const platform::Palette& palette,
                                         const QuantizeOptions& options) {
  IndexSet visible = options.allowed;
  if (options.transparent_key) visible.reset(*options.transparent_key);
  NearestFinder finder(palette, visible);
  if (finder.Empty() || image.width <= 0 || image.height <= 0) return std::nullopt;

  platform::Bitmap out(image.width, image.height);
  out.palette = palette;
  for (int y = 0; y < image.height; ++y) {
    uint8_t* row = out.Row(y);
    for (int x = 0; x < image.width; ++x) {
      const Rgba& p = image.At(x, y);
      if (options.transparent_key && p.a < options.alpha_threshold) {
        row[x] = *options.transparent_key;
        continue;
      }
      int r = p.r, g = p.g, b = p.b;
      if (!options.transparent_key) {  // composed over black
        // Red 200 at alpha 128 becomes 100; alpha 255 leaves the colour unchanged.
        r = r * p.a / 255;
        g = g * p.a / 255;
        b = b * p.a / 255;
      }
      if (options.dither_amplitude > 0) {
        // The mask wraps to 0..7 for negative origins as well, which % would not do.
        const int bx = (x + options.dither_origin_x) & 7;
        const int by = (y + options.dither_origin_y) & 7;
        // Offset in -amplitude..+amplitude, centred on zero.
        const int offset = ((2 * kBayer8[by][bx] - 63) * options.dither_amplitude) / 64;
        // With amplitude 16 the offset runs from -15 to 15; amplitude 1 truncates to 0 everywhere.
        // Clamping keeps the components valid for Find.
        r = std::clamp(r + offset, 0, 255);
        g = std::clamp(g + offset, 0, 255);
        b = std::clamp(b + offset, 0, 255);
      }
      row[x] = finder.Find(r, g, b);
    }
  }
  return out;
}

}  // namespace tam::tools::art
