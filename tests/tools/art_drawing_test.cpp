/*
 * Draws text and shapes on small canvases, converts them to images and measures the pixels that
 * were touched. Text is checked against its own measured box, so the tests hold without stored
 * reference pictures. The remaining tests cover font loading errors, the blur and the conversion
 * between images and canvases. Tolerances leave room for antialiasing and rounding.
 */
#include <gtest/gtest.h>

#include "art/canvas.h"
#include "art/font_faces.h"
#include "art/glow.h"
#include "art/text.h"

namespace tam::tools::art {
namespace {

// The bounding box of pixels with any alpha, or an empty box.
struct InkBox {
  // The limits start inverted, so the first inked pixel sets all four and an untouched box still
  // has right < left. All four are inclusive pixel positions.
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  bool Empty() const { return right < left; }
};
InkBox Ink(const RgbaImage& image) {
  InkBox box;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Even the faintest antialiased edge pixel counts as ink.
      if (image.At(x, y).a == 0) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

// Loads the regular and bold faces anew for each text test. The optional stays empty until loading
// has succeeded, and the fatal assertion keeps a test body from dereferencing it after a failure.
class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto fonts = FontFaces::Load(FontFaces::kDefaultRegular, FontFaces::kDefaultBold, &error);
    ASSERT_TRUE(fonts) << error;
    fonts_.emplace(std::move(*fonts));
  }
  std::optional<FontFaces> fonts_;
};

TEST(FontFacesTest, MissingFontFileIsReported) {
  std::string error;
  EXPECT_FALSE(FontFaces::Load("/nonexistent.ttf", FontFaces::kDefaultBold, &error));
  EXPECT_NE(error.find("/nonexistent.ttf"), std::string::npos);
  // The first path is the good one here, so the message must name the bold file and not just
  // whichever path came first.
  EXPECT_FALSE(FontFaces::Load(FontFaces::kDefaultRegular, "/missing-bold.ttf", &error));
  EXPECT_NE(error.find("/missing-bold.ttf"), std::string::npos);
}

TEST_F(DrawingTest, TextLandsWhereItWasMeasuredForEachAlignment) {
  const Font font{fonts_->Bold(), 20};
  for (Align align : {Align::kLeft, Align::kCentre, Align::kRight}) {
    Canvas canvas(300, 60);
    const double x = 150, baseline = 40;
    const TextBox box = MeasureText(canvas.Cr(), font, "TAMBALA");
    DrawLabel(canvas.Cr(), font, "TAMBALA", x, baseline, align, {.fill = Hex(0xffffff)});
    const InkBox ink = Ink(canvas.ToImage());
    ASSERT_FALSE(ink.Empty());
    // The pen start is derived from the advance, not the ink width. With an advance of 100, x =
    // 150 gives a pen at 150, 100 or 50 for left, centre and right.
    const double pen = align == Align::kLeft     ? x
                       : align == Align::kCentre ? x - box.advance / 2
                                                 : x - box.advance;
    EXPECT_NEAR(ink.left, pen + box.left, 1.5);
    // ink.right is the last inked column, while left + width is the edge after it, hence the + 1.
    // The bottom check does the same.
    EXPECT_NEAR(ink.right + 1, pen + box.left + box.width, 1.5);
    EXPECT_NEAR(ink.top, baseline + box.top, 1.5);
    EXPECT_NEAR(ink.bottom + 1, baseline + box.top + box.height, 1.5);
  }
}

TEST_F(DrawingTest, BoldIsWiderThanRegularAndTrackingAddsSpace) {
  Canvas canvas(10, 10);
  const double regular = MeasureText(canvas.Cr(), {fonts_->Regular(), 20}, "OPTIONS").advance;
  const double bold = MeasureText(canvas.Cr(), {fonts_->Bold(), 20}, "OPTIONS").advance;
  const double tracked = MeasureText(canvas.Cr(), {fonts_->Bold(), 20}, "OPTIONS", 2).advance;
  EXPECT_GT(bold, regular);
  EXPECT_NEAR(tracked, bold + 6 * 2, 1.0);  // six gaps between seven letters
}

TEST_F(DrawingTest, BaselineForCentreCentresTheInk) {
  const Font font{fonts_->Bold(), 16};
  Canvas canvas(120, 60);
  const double baseline = BaselineForCentre(canvas.Cr(), font, "EXIT", 30);
  DrawLabel(canvas.Cr(), font, "EXIT", 60, baseline, Align::kCentre, {.fill = Hex(0xffffff)});
  const InkBox ink = Ink(canvas.ToImage());
  // Ink in rows 24 to 35 covers 24 up to 36, so its centre is (24 + 35 + 1) / 2 = 30.
  EXPECT_NEAR((ink.top + ink.bottom + 1) / 2.0, 30, 1.0);
}

TEST(GlowTest, BlurSpreadsLightAndKeepsItsTotal) {
  Canvas canvas(41, 41);
  cairo_rectangle(canvas.Cr(), 18, 18, 5, 5);
  cairo_set_source_rgba(canvas.Cr(), 1, 1, 1, 1);
  cairo_fill(canvas.Cr());
  auto total = [](const RgbaImage& image) {
    long sum = 0;
    for (const auto& p : image.pixels) sum += p.a;
    return sum;
  };
  const long before = total(canvas.ToImage());
  BlurCanvas(canvas, 6);
  const RgbaImage after = canvas.ToImage();
  // The square holds 25 opaque pixels, a total alpha of 6375, so the blur may gain or lose about
  // 318. It sits far enough from the borders for the light to stay on the canvas.
  EXPECT_NEAR(static_cast<double>(total(after)), static_cast<double>(before), before * 0.05);
  EXPECT_GT(after.At(20, 14).a, 0);    // spread beyond the square
  EXPECT_LT(after.At(20, 20).a, 255);  // and the centre is no longer solid
  EXPECT_EQ(after.At(0, 0).a, 0);      // but not across the whole canvas
}

TEST(CanvasTest, ImageRoundTripUndoesPremultiplication) {
  RgbaImage image(3, 1);
  image.At(0, 0) = {255, 128, 0, 255};
  // At alpha 128 a red of 200 is stored as about 100 and comes back as 199, so the colours get a
  // tolerance of 2. At alpha 0 the colour is lost, which is why only alpha is checked for the last
  // pixel.
  image.At(1, 0) = {200, 100, 50, 128};
  image.At(2, 0) = {10, 20, 30, 0};
  const RgbaImage back = CanvasFromImage(image).ToImage();
  EXPECT_EQ(back.At(0, 0), image.At(0, 0));
  EXPECT_NEAR(back.At(1, 0).r, 200, 2);
  EXPECT_NEAR(back.At(1, 0).g, 100, 2);
  EXPECT_NEAR(back.At(1, 0).b, 50, 2);
  EXPECT_EQ(back.At(1, 0).a, 128);
  EXPECT_EQ(back.At(2, 0).a, 0);
}

}  // namespace
}  // namespace tam::tools::art
