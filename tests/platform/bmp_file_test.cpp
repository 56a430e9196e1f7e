#include <gtest/gtest.h>

#include "platform/bmp_file.h"

namespace tam::platform {
namespace {

TEST(BmpFileTest, RoundTripsOddWidthsAndTheColourTable) {
  Bitmap b(5, 3);
  for (size_t i = 0; i < b.pixels.size(); ++i) b.pixels[i] = static_cast<uint8_t>(i * 17);
  for (int i = 0; i < 256; ++i) b.palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
  auto back = ReadBmp(EncodeBmp(b));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 5);
  EXPECT_EQ(back->height, 3);
  EXPECT_EQ(back->pixels, b.pixels);
  EXPECT_EQ(back->palette, b.palette);
}

TEST(BmpFileTest, RejectsWhatIsNotAnEightBitBitmapAndNeverReadsPastTheEnd) {
  Bitmap b(4, 4, 9);
  const std::vector<uint8_t> good = EncodeBmp(b);
  for (size_t cut : {size_t{0}, size_t{2}, size_t{30}, size_t{60}, good.size() - 1}) {
    std::vector<uint8_t> shorter(good.begin(), good.begin() + static_cast<long>(cut));
    EXPECT_FALSE(ReadBmp(shorter)) << "cut at " << cut;
  }
  std::vector<uint8_t> not_8bit = good;
  not_8bit[28] = 24;
  EXPECT_FALSE(ReadBmp(not_8bit));
  std::vector<uint8_t> huge = good;
  huge[18] = 0xFF;
  huge[19] = 0xFF;
  huge[20] = 0xFF;
  EXPECT_FALSE(ReadBmp(huge));
}

TEST(BmpFileTest, DecodesRunLengthEncodedBitmaps) {
  Bitmap b(5, 2);
  std::vector<uint8_t> bytes = EncodeBmp(b);
  // Switch to RLE8 and replace the pixel data: bottom row 5 x 3, top row 2 x 5 and the
  // absolute run 6 6 7 (padded to a word).
  bytes[30] = 1;
  const uint32_t offset = bytes[10] | (bytes[11] << 8);
  bytes.resize(offset);
  const uint8_t rle[] = {5, 3, 0, 0, 2, 5, 0, 3, 6, 6, 7, 0, 0, 1};
  bytes.insert(bytes.end(), std::begin(rle), std::end(rle));
  auto back = ReadBmp(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixels, (std::vector<uint8_t>{5, 5, 6, 6, 7, 3, 3, 3, 3, 3}));
}

void PutU32At(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(BmpFileTest, HeightsAtTheEdgesOfTheirRange) {
  // A negative height means top-down rows; its size is what counts. The most negative height has
  // no 32-bit counterpart (negating it is undefined, as an undefined-behaviour build shows).
  Bitmap b(3, 1, 7);
  const std::vector<uint8_t> good = EncodeBmp(b);
  const struct {
    uint32_t height;
    bool read;
  } cases[] = {
      {0x80000000u, false}, {0x80000001u, false}, {0xFFFFFFFFu, true},  // -1: one top-down row
      {0u, false},          {1u, true},           {0x7FFFFFFFu, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    std::vector<uint8_t> bytes = good;
    PutU32At(bytes, 22, c.height);
    const auto back = ReadBmp(bytes);
    EXPECT_EQ(back.has_value(), c.read);
    if (back) {
      EXPECT_EQ(back->pixels, (std::vector<uint8_t>{7, 7, 7}));
    }
  }
}

TEST(BmpFileTest, RunLengthPictureFarLargerThanItsFileIsRefused) {
  // 28 bytes of run-length data claiming 16384 x 16384 pixels (two 256 MB buffers to decode).
  Bitmap b(4, 1);
  std::vector<uint8_t> bytes = EncodeBmp(b);
  bytes[30] = 1;
  PutU32At(bytes, 18, 16384);
  PutU32At(bytes, 22, 16384);
  bytes.resize(bytes[10] | (bytes[11] << 8));
  for (int i = 0; i < 13; ++i) bytes.insert(bytes.end(), {255, 9});
  bytes.insert(bytes.end(), {0, 1});
  EXPECT_FALSE(ReadBmp(bytes));
  // A picture of the program's sizes still reads.
  PutU32At(bytes, 18, 640);
  PutU32At(bytes, 22, 480);
  const auto small = ReadBmp(bytes);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->Row(479)[0], 9);
  EXPECT_EQ(small->Row(0)[0], 0);
}

}  // namespace
}  // namespace tam::platform
