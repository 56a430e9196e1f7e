/*
 * Tests Quantize, which turns an RGBA image into an 8-bit bitmap on a given palette, choosing an
 * index for each pixel. The inputs are synthetic: a regular palette whose indexes can be worked
 * out by hand, and noise images for broad coverage. The result is tested for success before it is
 * dereferenced, since Quantize reports failure through an empty result. The options under test are
 * the allowed index set, the transparent key with its alpha threshold, and the dither amplitude
 * and origin.
 */
#include <gtest/gtest.h>

#include "art/quantize.h"
#include "art/random.h"

namespace tam::tools::art {
namespace {

// A palette of 256 distinct colours spread over the RGB cube.
platform::Palette SpreadPalette() {
  platform::Palette p{};
  for (int i = 0; i < 256; ++i) {
    // The index is red step + 8 * green step + 64 * blue step. Index 77, for example, has steps 5,
    // 1 and 1, which gives (180, 36, 85). Later tests compute expected indexes from this layout,
    // so changing it breaks them.
    p[static_cast<size_t>(i)] = {static_cast<uint8_t>((i % 8) * 36),
                                 static_cast<uint8_t>(((i / 8) % 8) * 36),
                                 static_cast<uint8_t>((i / 64) * 85), 0};
  }
  return p;
}

RgbaImage NoiseImage(int w, int h, uint32_t seed, bool random_alpha) {
  Random rng(seed);
  RgbaImage image(w, h);
  for (auto& p : image.pixels) {
    // A braced list is evaluated left to right, so the draws reach the channels in a fixed order.
    // Without random_alpha only three values are drawn per pixel, so the two modes diverge from
    // the second pixel on.
    p = {static_cast<uint8_t>(rng.Next()), static_cast<uint8_t>(rng.Next()),
         static_cast<uint8_t>(rng.Next()),
         random_alpha ? static_cast<uint8_t>(rng.Next()) : uint8_t{255}};
  }
  return image;
}

TEST(QuantizeTest, ExactColoursKeepTheirIndexAndThePaletteComesAlong) {
  const platform::Palette palette = SpreadPalette();
  RgbaImage image(256, 1);
  for (int i = 0; i < 256; ++i) {
    const auto& e = palette[static_cast<size_t>(i)];
    image.At(i, 0) = {e.red, e.green, e.blue, 255};
  }
  // Default options must therefore permit all 256 entries and leave exact matches undisturbed.
  auto bitmap = Quantize(image, palette, {});
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->palette, palette);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(bitmap->At(i, 0), i);
}

TEST(QuantizeTest, NeverLeavesTheAllowedSet) {
  const platform::Palette palette = SpreadPalette();
  struct Case {
    IndexSet allowed;
    int dither;
    std::optional<uint8_t> key;
  };
  IndexSet odd, few, reds;
  for (size_t i = 1; i < 256; i += 2) odd.set(i);
  for (size_t i : {3u, 77u, 200u}) few.set(i);
  for (size_t i = 0; i < 8; ++i) reds.set(i);
  // The two keyed cases differ on purpose: key 0 lies outside the odd set, while key 77 is a
  // member of its own set.
  const std::vector<Case> cases = {
      {odd, 0, std::nullopt},  {odd, 12, std::nullopt}, {few, 30, std::nullopt},
      {reds, 0, std::nullopt}, {odd, 8, uint8_t{0}},    {few, 8, uint8_t{77}},
  };
  for (const auto& c : cases) {
    QuantizeOptions options;
    options.allowed = c.allowed;
    options.dither_amplitude = c.dither;
    options.transparent_key = c.key;
    // Alpha varies only when there is a key, so keyed cases contain both transparent and opaque
    // pixels.
    auto bitmap = Quantize(NoiseImage(64, 64, 99, c.key.has_value()), palette, options);
    ASSERT_TRUE(bitmap);
    for (uint8_t v : bitmap->pixels) {
      const bool is_key = c.key && v == *c.key;
      EXPECT_TRUE(is_key || c.allowed.test(v)) << "index " << int(v);
    }
  }
}

TEST(QuantizeTest, TransparentKeyExactlyWhereAlphaIsBelowTheThreshold) {
  const platform::Palette palette = SpreadPalette();
  const uint8_t key = 9;  // (36, 36, 0): the colour of the pixels below is exactly the key's
  RgbaImage image(256, 1);
  for (int a = 0; a < 256; ++a) image.At(a, 0) = {36, 36, 0, static_cast<uint8_t>(a)};
  QuantizeOptions options;
  options.transparent_key = key;
  options.alpha_threshold = 100;
  auto bitmap = Quantize(image, palette, options);
  ASSERT_TRUE(bitmap);
  for (int a = 0; a < 256; ++a) {
    // The threshold itself counts as opaque: alpha 99 gives the key, alpha 100 does not.
    if (a < 100) {
      EXPECT_EQ(bitmap->At(a, 0), key) << "alpha " << a;
    } else {
      // Opaque pixels never take the key, even in the key's own colour.
      EXPECT_NE(bitmap->At(a, 0), key) << "alpha " << a;
    }
  }
}

TEST(QuantizeTest, WithoutKeyTranslucentPixelsAreComposedOverBlack) {
  const platform::Palette palette = SpreadPalette();
  RgbaImage image(2, 1);
  image.At(0, 0) = {252, 252, 255, 0};    // fully transparent white is black
  image.At(1, 0) = {144, 144, 170, 128};  // half of (144,144,170) is (72,72,85)
  auto bitmap = Quantize(image, palette, {});
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->At(0, 0), 0);
  // Steps 2, 2 and 1 stand for (72, 72, 85), so the index is 82.
  EXPECT_EQ(bitmap->At(1, 0), 2 + 2 * 8 + 1 * 64);
}

TEST(QuantizeTest, DitherPatternFollowsTheScreenPosition) {
  // A picture cut from a larger one and quantised with its position as origin matches the
  // larger picture pixel for pixel: overlays meet the background without a seam.
  const platform::Palette palette = SpreadPalette();
  const RgbaImage big = NoiseImage(40, 30, 7, false);
  QuantizeOptions options;
  options.dither_amplitude = 20;
  auto whole = Quantize(big, palette, options);
  ASSERT_TRUE(whole);
  // Both offsets are odd, so a pattern with an even period would be misaligned if the origin were
  // ignored.
  const int x0 = 13, y0 = 5;
  RgbaImage part(20, 17);
  for (int y = 0; y < part.height; ++y) {
    for (int x = 0; x < part.width; ++x) part.At(x, y) = big.At(x0 + x, y0 + y);
  }
  options.dither_origin_x = x0;
  options.dither_origin_y = y0;
  auto cut = Quantize(part, palette, options);
  ASSERT_TRUE(cut);
  for (int y = 0; y < part.height; ++y) {
    for (int x = 0; x < part.width; ++x) EXPECT_EQ(cut->At(x, y), whole->At(x0 + x, y0 + y));
  }
}

TEST(QuantizeTest, DitheringMixesNeighbouringEntriesOnAFlatInBetweenColour) {
  platform::Palette palette{};
  palette[1] = {0, 0, 0, 0};
  palette[2] = {40, 40, 40, 0};
  IndexSet two;
  two.set(1);
  two.set(2);
  RgbaImage flat(8, 8, {20, 20, 20, 255});
  QuantizeOptions options;
  // All the other entries are zero-filled and so duplicate the black of entry 1; without this
  // limit black pixels could land on them and escape the count.
  options.allowed = two;
  options.dither_amplitude = 20;
  auto bitmap = Quantize(flat, palette, options);
  ASSERT_TRUE(bitmap);
  int ones = 0;
  for (uint8_t v : bitmap->pixels) ones += v == 1;
  // About half and half (a colour exactly between two entries may tie on a few cells).
  EXPECT_GE(ones, 26);
  // The bounds are 32 plus or minus 6 of the 64 pixels.
  EXPECT_LE(ones, 38);
}

TEST(QuantizeTest, NothingToDrawWithIsAFailure) {
  const platform::Palette palette = SpreadPalette();
  QuantizeOptions options;
  options.allowed.reset();
  EXPECT_FALSE(Quantize(RgbaImage(2, 2), palette, options));
  IndexSet only_key;
  only_key.set(5);
  // The set is not empty here, but its one member is the key, which opaque pixels may not take.
  options.allowed = only_key;
  options.transparent_key = 5;
  EXPECT_FALSE(Quantize(RgbaImage(2, 2), palette, options));
  EXPECT_FALSE(Quantize(RgbaImage(), palette, {}));
}

}  // namespace
}  // namespace tam::tools::art
