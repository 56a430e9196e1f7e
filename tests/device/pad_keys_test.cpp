// Decoding the music keyboard's key bytes, with the shift state.
#include "device/pad_keys.h"

#include <gtest/gtest.h>

namespace tam {
namespace {

// The low four bits pick the key through a table and the high four hold the velocity in reversed
// bit order. 0x13 has high bits 0001, read backwards as 1000, so velocity 8, and its low bits 3
// stand for key 11.
TEST(PadKeysTest, KeyBytesDecodeThroughTheTableWithTheVelocityBitsReversed) {
  const struct {
    uint8_t byte;
    int key, velocity;
  } cases[] = {
      {0x84, 0, 1},  {0xF4, 0, 15}, {0x04, 0, 0},  {0x41, 9, 2},  {0x22, 1, 4},   {0x13, 11, 8},
      {0x85, 10, 1}, {0x06, 8, 0},  {0x07, 12, 0}, {0x08, 5, 0},  {0x09, 3, 0},   {0x0A, 7, 0},
      {0x0C, 6, 0},  {0x0D, 4, 0},  {0x0E, 2, 0},  {0x8F, 15, 1}, {0xDF, 15, 11},
  };
  for (const auto& c : cases) {
    // A new decoder per case keeps the cases independent: 0xDF starts the shift state, which would
    // otherwise carry over to whatever is decoded next.
    PadKeyDecoder decoder;
    EXPECT_EQ(decoder.Decode(c.byte), (PadKey{c.key, c.velocity})) << std::hex << int{c.byte};
    if (c.key != 15) {
      EXPECT_EQ(PadKeyByte(c.key, c.velocity), c.byte) << "the device's encoding is the inverse";
    }
  }
  PadKeyDecoder decoder;
  // The velocity bits are all set here and in the next byte, so the low bits alone decide that
  // there is no key.
  EXPECT_FALSE(decoder.Decode(0xF0)) << "low bits 0: no key";
  EXPECT_FALSE(decoder.Decode(0xFB)) << "low bits 11: no key";
}

TEST(PadKeysTest, TheShiftStateTurnsPressedKeysIntoFunctionKeysUntilItEnds) {
  PadKeyDecoder d;
  EXPECT_EQ(d.Decode(0xDF), (PadKey{15, 11})) << "starts the shift state and is still reported";
  EXPECT_TRUE(d.Shifted());
  EXPECT_EQ(d.Decode(0x92), (PadKey{129, 9})) << "key 1 pressed while shifted";
  // The press came out as 128 + 1 but the release as plain 1, so the two cannot be paired by
  // number.
  EXPECT_EQ(d.Decode(0x02), (PadKey{1, 0})) << "a release keeps its key";
  EXPECT_EQ(d.Decode(0xF7), (PadKey{12, 15})) << "the special key is never shifted";
  EXPECT_FALSE(d.Decode(0x4F)) << "key 15 with velocity 2 while shifted: nothing";
  EXPECT_FALSE(d.Decode(0xDF)) << "nor with 11";
  EXPECT_TRUE(d.Shifted());
  EXPECT_EQ(d.Decode(0xCF), (PadKey{15, 3})) << "velocity 3 ends the shift state";
  EXPECT_FALSE(d.Shifted());
  EXPECT_EQ(d.Decode(0x92), (PadKey{1, 9}));
  EXPECT_EQ(d.Decode(0xCF), (PadKey{15, 3})) << "unshifted, velocity 3 is an ordinary function key";
  EXPECT_FALSE(d.Shifted());
}

TEST(PadKeysTest, KeysShareLanesTwoByTwoExceptTheMiddleOnes) {
  const int lanes[] = {0, 0, 1, 1, 2, 3, 4, 4, 5, 5, 6, 6};
  for (int key = 0; key < 12; ++key) EXPECT_EQ(PadKeyLane(key), lanes[key]) << key;
  EXPECT_EQ(PadKeyLane(12), -1);
  // 128 is key 0 with the shift offset: it has no lane, although key 0 does.
  EXPECT_EQ(PadKeyLane(128), -1);
}

}  // namespace
}  // namespace tam
