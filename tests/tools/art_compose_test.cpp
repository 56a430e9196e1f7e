/*
 * Checks on images of a few pixels how an overlay is blended onto a base, and how a crop that
 * reaches past the image is filled.
 */
#include <gtest/gtest.h>

#include "art/compose.h"

namespace tam::tools::art {
namespace {

TEST(ComposeTest, OverlayCoverageDecidesColourAndAlpha) {
  RgbaImage base(4, 1, {100, 0, 200, 255});
  RgbaImage overlay(4, 1);
  overlay.At(0, 0) = {255, 255, 255, 0};
  overlay.At(1, 0) = {0, 200, 0, 255};
  // Alpha 51 of 255 is 0.2, so red becomes 100 * 0.8 = 80, green 200 * 0.2 = 40 and blue 200 * 0.8
  // = 160. The result keeps the overlay's alpha of 51 although the base is opaque.
  overlay.At(2, 0) = {0, 200, 0, 51};  // a fifth
  overlay.At(3, 0) = {0, 0, 0, 255};
  const RgbaImage out = ComposeOverCropped(base, overlay, 0, 0, 4, 1);
  EXPECT_EQ(out.At(0, 0), (Rgba{100, 0, 200, 0}));  // uncovered: base colour, transparent
  EXPECT_EQ(out.At(1, 0), (Rgba{0, 200, 0, 255}));
  EXPECT_EQ(out.At(2, 0), (Rgba{80, 40, 160, 51}));
  EXPECT_EQ(out.At(3, 0), (Rgba{0, 0, 0, 255}));
}

TEST(ComposeTest, CropTakesThePartAndPadsOutsideWithClear) {
  RgbaImage image(3, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x)
      image.At(x, y) = {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, 255};
  }
  const RgbaImage part = Crop(image, 1, 1, 3, 2);
  ASSERT_EQ(part.width, 3);
  ASSERT_EQ(part.height, 2);
  EXPECT_EQ(part.At(0, 0), (Rgba{1, 1, 7, 255}));
  EXPECT_EQ(part.At(1, 0), (Rgba{2, 1, 7, 255}));
  EXPECT_EQ(part.At(2, 0), (Rgba{}));  // right of the image
  EXPECT_EQ(part.At(0, 1), (Rgba{}));  // below it
  // Starting at x = -1 puts image column 0 into output column 1 and leaves output column 0 clear.
  const RgbaImage composed = ComposeOverCropped(image, image, -1, 0, 2, 1);
  EXPECT_EQ(composed.At(0, 0), (Rgba{}));
  EXPECT_EQ(composed.At(1, 0), (Rgba{0, 0, 7, 255}));
}

}  // namespace
}  // namespace tam::tools::art
