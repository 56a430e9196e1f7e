#pragma once
#include <cstdint>
#include <optional>

namespace tam {

// Key codes of the twelve-key music keyboard: 0..11 the keys of the octave, 12 the special key
// (frees every lane), 15 the function key (its velocity chooses the function), 128..139 the keys
// 0..11 while the shift state is on.
inline constexpr int kPadSpecialKey = 12;
inline constexpr int kPadFunctionKey = 15;
inline constexpr int kPadShiftedKeys = 128;
// Function-key velocities: the navigation keys and the shift state's start and end.
inline constexpr int kPadEscape = 1, kPadEnter = 2, kPadEndShift = 3, kPadLeft = 4, kPadDown = 5, kPadUp = 6,
                     kPadRight = 7, kPadStartShift = 11;

// One key event of the device: a key code and its velocity (0 = released, 1..15 pressed).
struct PadKey {
  int key = 0;
  int velocity = 0;
  bool operator==(const PadKey&) const = default;
};

// The lane (0..6) that key `key` (0..11) plays: 0, 0, 1, 1, 2, 3, 4, 4, 5, 5, 6, 6; -1 for others.
int PadKeyLane(int key);

// The key code of a key byte's low four bits; -1 where the table has none.
int PadKeyOfLowBits(int low_bits);
// The key byte the device sends for `key` (0..12 or 15) with `velocity` (0..15); the inverse of
// the decoding without the shift state.
uint8_t PadKeyByte(int key, int velocity);

// Decodes the key bytes of the frames, keeping the shift state between them.
class PadKeyDecoder {
 public:
  // The key of a key byte (low four bits through the key table, velocity from the high four
  // bits in reverse order), or none. While shifted, key 15 counts only with velocity 3, which
  // ends the shift state, and any other key but 12 that is pressed becomes key + 128; while not
  // shifted, key 15 with velocity 11 starts the shift state (and is still reported).
  std::optional<PadKey> Decode(uint8_t byte);
  // Whether the shift state is on; Reset turns it off.
  bool Shifted() const { return shifted_; }
  void Reset() { shifted_ = false; }

 private:
  bool shifted_ = false;
};

}  // namespace tam
