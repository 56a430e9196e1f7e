#pragma once
#include <functional>
#include <optional>
#include <vector>

#include "art/quantize.h"
#include "art/rgba_image.h"
#include "art_set.h"
#include "platform/bitmap.h"

// Quantising helpers shared by the generators of the game screen.
namespace tam::tools::artgen::game {

// Dither of the game screen's gradients; pictures drawn over the background use the same
// pattern (origin at their screen position) so their edges meet it seamlessly.
inline constexpr int kDither = 6;

// The indexes every picture of the game screen may use except the curtains of the background:
// not a transparent key, and the same in every character palette (so the picture looks the
// same whichever character is chosen, and on the select screen).
art::IndexSet StableIndexes(const ArtSet& set);

// Options for a picture at screen position (x, y): dithered like the background, or exact
// (no dither) for areas that an opaque picture must meet pixel for pixel.
art::QuantizeOptions Dithered(const art::IndexSet& allowed, int x, int y);
art::QuantizeOptions Exact(const art::IndexSet& allowed);

// Quantises `image` once per entry of `variants` and takes each pixel from the variant that
// `choose(x, y)` names; nullopt when a variant cannot be quantised.
std::optional<platform::Bitmap> QuantizeByRegion(const art::RgbaImage& image,
                                                 const platform::Palette& palette,
                                                 const std::vector<art::QuantizeOptions>& variants,
                                                 const std::function<size_t(int, int)>& choose);

}  // namespace tam::tools::artgen::game
