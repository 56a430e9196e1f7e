/*
 * Checks an integer that is kept as five characters: base-85 digits at the end and varying fillers
 * in the unused places in front. The alphabet test establishes that DigitChar and FillerChar never
 * give the same character, which the other tests rely on to tell the two apart. The encoding cases
 * then look at single characters, and the remaining tests follow the value through Get, Set, Add,
 * copying and destruction. Every test makes its own objects, so their order does not matter.
 */
#include "play/protected_int.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <set>
#include <string>

namespace tam {
namespace {

// Accepts any of the four, because the filler in a given place may differ from one encoding to the
// next.
bool IsFiller(char c) {
  for (int i = 0; i < 4; ++i)
    if (ProtectedInt::FillerChar(i) == c) return true;
  return false;
}

TEST(ProtectedIntAlphabet, HasEightyFiveDistinctPrintableDigitsAndFourFillersOutsideThem) {
  std::set<char> digits;
  for (int d = 0; d < ProtectedInt::kBase; ++d) {
    const char c = ProtectedInt::DigitChar(d);
    EXPECT_TRUE(c > ' ' && c < 127) << "digit " << d;
    digits.insert(c);
  }
  EXPECT_EQ(digits.size(), 85u);
  std::set<char> fillers;
  for (int i = 0; i < 4; ++i) {
    const char f = ProtectedInt::FillerChar(i);
    EXPECT_TRUE(f > ' ' && f < 127);
    // A filler that was also a digit would be read with that digit's value instead of as zero.
    EXPECT_EQ(digits.count(f), 0u) << f;
    fillers.insert(f);
  }
  EXPECT_EQ(fillers.size(), 4u);
}

// The characters a value is stored as: digits written at the end, fillers in front.
struct EncodingCase {
  int32_t value;
  std::string digits;  // the digits in the last positions, most significant first
};
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.value; }

class ProtectedIntEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(ProtectedIntEncoding, WritesOnlyTheDigitsTheValueNeedsAndFillsTheRest) {
  const EncodingCase& c = GetParam();
  ProtectedInt n(c.value);
  const auto& text = n.Text();
  const size_t lead = 5 - c.digits.size();
  for (size_t i = 0; i < lead; ++i) EXPECT_TRUE(IsFiller(text[i])) << "position " << i;
  for (size_t i = 0; i < c.digits.size(); ++i)
    EXPECT_EQ(text[lead + i], ProtectedInt::DigitChar(static_cast<uint8_t>(c.digits[i]))) << "position " << lead + i;
  EXPECT_EQ(n.Get(), c.value);
}

// At least two digits are written, so 0 and 84 carry a leading zero digit. 7224 = 84 x 85 + 84 is
// the last value that fits in two, and 7225 = 85 x 85 needs a third. The explicit lengths keep the
// zero bytes, at which a plain literal would end.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProtectedIntEncoding,
    ::testing::Values(EncodingCase{0, std::string("\0\0", 2)}, EncodingCase{84, std::string("\0\x54", 2)},
                      EncodingCase{85, std::string("\x01\0", 2)}, EncodingCase{7224, std::string("\x54\x54", 2)},
                      EncodingCase{7225, std::string("\x01\0\0", 3)},
                      // 2^32 - 1 = 82 x 85^4 + 23 x 85^3 + 54 x 85^2 + 12 x 85 + 0
                      EncodingCase{-1, std::string("\x52\x17\x36\x0c\0", 5)}));

TEST(ProtectedInt, NegativeValuesComeBackUnchanged) {
  for (int32_t v : {-4, -11, -1, INT32_MIN, INT32_MAX}) {
    ProtectedInt n(v);
    EXPECT_EQ(n.Get(), v);
  }
}

// Differs from ProtectedInt(0), which writes two zero digits after three fillers, though both read
// as 0.
TEST(ProtectedInt, DefaultHoldsZeroAsFiveFillers) {
  ProtectedInt n;
  EXPECT_EQ(n.Get(), 0);
  for (char c : n.Text()) EXPECT_TRUE(IsFiller(c));
}

TEST(ProtectedInt, CharactersOutsideTheAlphabetCountAsZero) {
  const char digit1 = ProtectedInt::DigitChar(1);
  // The digit stands in the second place from the right, so it is worth 1 x 85, and the filler
  // after it still holds the units place. Skipping unknown characters instead of counting them as
  // zero would give 1.
  const std::array<char, 5> text = {ProtectedInt::FillerChar(0), '\0', '"', digit1, ProtectedInt::FillerChar(3)};
  EXPECT_EQ(ProtectedInt::Decode(text), 85);
}

TEST(ProtectedInt, EncodingTheSameValueAgainUsuallyChangesTheFillers) {
  std::srand(7);
  int differing = 0;
  for (int i = 0; i < 50; ++i) {
    // 100 = 1 x 85 + 15 takes two digits, which leaves three fillers to vary.
    ProtectedInt a(100), b(100);
    EXPECT_EQ(a.Get(), 100);
    EXPECT_EQ(b.Get(), 100);
    if (a.Text() != b.Text()) ++differing;
  }
  // Three independent fillers of four kinds match by chance in 1 of 64 pairs.
  EXPECT_GT(differing, 40);
}

TEST(ProtectedInt, AddAssignAndCopyWorkOnTheValue) {
  ProtectedInt a(3);
  a.Add(-11);
  EXPECT_EQ(a.Get(), -8);
  ProtectedInt b(20);
  a.Add(b);
  EXPECT_EQ(a.Get(), 12);
  ProtectedInt c;
  c = b;
  EXPECT_EQ(c.Get(), 20);
  ProtectedInt d(c);
  EXPECT_EQ(d.Get(), 20);
  // The sum wraps around in 32 bits, so one past the largest value is the smallest.
  ProtectedInt wrap(INT32_MAX);
  wrap.Add(1);
  EXPECT_EQ(wrap.Get(), INT32_MIN);
}

TEST(ProtectedInt, DestroyLeavesOnlyFillersBehind) {
  // The object is built in a buffer that outlives it, so its bytes can still be looked at after
  // the destructor has run.
  alignas(ProtectedInt) char storage[sizeof(ProtectedInt)];
  auto* n = new (storage) ProtectedInt(123456);
  n->~ProtectedInt();
  std::array<char, 5> left;
  // Takes the first five bytes of the object, so the test needs the text to lie at its very start.
  std::copy(storage, storage + 5, left.begin());
  for (char c : left) EXPECT_TRUE(IsFiller(c));
  EXPECT_EQ(ProtectedInt::Decode(left), 0);
}

TEST(ProtectedInt, RandomValuesRoundTrip) {
  std::mt19937 random(20240611);
  // Drawn as 64-bit numbers with both ends included, so the whole 32-bit range can come up.
  std::uniform_int_distribution<int64_t> any(INT32_MIN, INT32_MAX);
  for (int i = 0; i < 20000; ++i) {
    const int32_t v = static_cast<int32_t>(any(random));
    ProtectedInt n(v);
    ASSERT_EQ(n.Get(), v);
    n.Set(v);
    ASSERT_EQ(n.Get(), v);
  }
}

}  // namespace
}  // namespace tam
