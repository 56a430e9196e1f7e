#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace tam {

// A 32-bit integer kept only in a scrambled textual form: five base-85 digits of the program's
// own alphabet, most significant first, with random filler characters in front of the highest
// digit. Every write encodes anew, so the bytes change even when the value does not. Not
// thread-safe: the owner serialises access.
class ProtectedInt {
 public:
  static constexpr int kDigits = 5;
  static constexpr int kBase = 85;

  // Holds 0 in the form of five filler characters.
  ProtectedInt();
  // Holds `value`.
  explicit ProtectedInt(int32_t value);
  // Copies the value, in a fresh encoding.
  ProtectedInt(const ProtectedInt& other);
  ProtectedInt& operator=(const ProtectedInt& other);
  // Overwrites the five characters with fillers.
  ~ProtectedInt();

  // Encodes `value` (negative values as their two's-complement pattern).
  void Set(int32_t value);
  // Decodes the value.
  int32_t Get() const { return Decode(text_); }
  // Set(Get() + delta), wrapping like unsigned 32-bit arithmetic.
  void Add(int32_t delta);
  void Add(const ProtectedInt& other) { Add(other.Get()); }

  // The five characters as they sit in memory.
  const std::array<char, kDigits>& Text() const { return text_; }
  // The value of five characters; a character outside the alphabet counts as digit 0.
  static int32_t Decode(std::span<const char, kDigits> text);
  // The alphabet character of digit 0..84, and the four fillers.
  static char DigitChar(int digit);
  static char FillerChar(int index);

 private:
  void FillWithFillers();

  std::array<char, kDigits> text_;
};

static_assert(sizeof(ProtectedInt) == ProtectedInt::kDigits, "five characters and nothing else");

}  // namespace tam
