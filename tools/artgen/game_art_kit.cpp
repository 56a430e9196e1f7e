/*
 * Prepares quantiser options for the game screen and merges several quantisations of one picture.
 * StableIndexes supplies allowed colours, Dithered and Exact wrap a set in options, and
 * QuantizeByRegion applies such options to the whole image before picking pixels.
 */
#include "game_art_kit.h"

#include "character_palettes.h"

namespace tam::tools::artgen::game {

art::IndexSet StableIndexes(const ArtSet& set) {
  return set.ArtIndexes() & ~ThemeIndexes(set.Palette());
}

art::QuantizeOptions Dithered(const art::IndexSet& allowed, int x, int y) {
  art::QuantizeOptions options;
  options.allowed = allowed;
  options.dither_amplitude = kDither;
  options.dither_origin_x = x;
  options.dither_origin_y = y;
  return options;
}

art::QuantizeOptions Exact(const art::IndexSet& allowed) {
  art::QuantizeOptions options;
  options.allowed = allowed;
  return options;
}

std::optional<platform::Bitmap> QuantizeByRegion(const art::RgbaImage& image,
                                                 const platform::Palette& palette,
                                                 const std::vector<art::QuantizeOptions>& variants,
                                                 const std::function<size_t(int, int)>& choose) {
  std::vector<platform::Bitmap> done;
  for (const auto& options : variants) {
    // Each variant covers the whole image, so one failure ends the call even if choose would never
    // pick that variant.
    auto bitmap = art::Quantize(image, palette, options);
    if (!bitmap) return std::nullopt;
    done.push_back(std::move(*bitmap));
  }
  if (done.empty()) return std::nullopt;
  // Starting from variant 0 leaves its pixel wherever choose returns an index past the last
  // variant.
  platform::Bitmap out = done.front();
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const size_t v = choose(x, y);
      if (v < done.size()) out.Row(y)[x] = done[v].At(x, y);
    }
  }
  return out;
}

}  // namespace tam::tools::artgen::game
