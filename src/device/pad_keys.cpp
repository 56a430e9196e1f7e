/*
 * Translates between key bytes and key codes through one table, used forwards to decode and
 * searched backwards to encode. Only the decoder keeps state, so bytes must reach it in order.
 */
#include "device/pad_keys.h"

#include <array>

namespace tam {
namespace {

constexpr std::array<int, 16> kKeyOfLowBits = {-1, 9, 1, 11, 0, 10, 8, 12, 5, 3, 7, -1, 6, 4, 2, 15};
constexpr std::array<int, 12> kLaneOfKey = {0, 0, 1, 1, 2, 3, 4, 4, 5, 5, 6, 6};

}  // namespace

int PadKeyLane(int key) { return key >= 0 && key < 12 ? kLaneOfKey[static_cast<size_t>(key)] : -1; }

int PadKeyOfLowBits(int low_bits) { return kKeyOfLowBits[static_cast<size_t>(low_bits & 15)]; }

uint8_t PadKeyByte(int key, int velocity) {
  // A key not in the table leaves 0, which decodes to no key.
  int low = 0;
  for (int i = 0; i < 16; ++i)
    if (kKeyOfLowBits[static_cast<size_t>(i)] == key) low = i;
  const int v = velocity & 15;
  // Reverses the four bits: velocity 11 (1011) becomes 13 (1101), so key 15 gives 0xDF.
  const int high = ((v & 1) << 3) | ((v & 2) << 1) | ((v & 4) >> 1) | ((v & 8) >> 3);
  return static_cast<uint8_t>(high << 4 | low);
}

std::optional<PadKey> PadKeyDecoder::Decode(uint8_t byte) {
  PadKey k;
  k.key = PadKeyOfLowBits(byte & 15);
  if (k.key < 0) return std::nullopt;
  k.velocity = ((byte >> 7) & 1) | ((byte >> 5) & 2) | ((byte >> 3) & 4) | ((byte >> 1) & 8);
  if (shifted_) {
    if (k.key == kPadFunctionKey) {
      if (k.velocity != kPadEndShift) return std::nullopt;
      shifted_ = false;
    } else if (k.key != kPadSpecialKey && k.velocity > 0) {
      // Releases keep the plain code: key 4 goes down as 132 but up as 4.
      k.key += kPadShiftedKeys;
    }
  } else if (k.key == kPadFunctionKey && k.velocity == kPadStartShift) {
    shifted_ = true;
  }
  return k;
}

}  // namespace tam
