#include "play/protected_int.h"

#include <cstdlib>
#include <string_view>

namespace tam {
namespace {

// The digit alphabet (85 characters) and the fillers (4 characters outside it). The order is
// ours; nothing outside the running program ever sees these characters.
constexpr std::string_view kAlphabet =
    "@*TPf&u/WUwC7g+qnIY(d5[zmL9ZDG.a8#h]>,F_1;4V3Hjokblvx{K}c0i=peyB!M<%r:-sQX)2JANSR6EOt";
constexpr std::string_view kFillers = "^`|~";
static_assert(kAlphabet.size() == ProtectedInt::kBase);
static_assert(kFillers.size() == 4);

// Digit of every byte value: its place in the alphabet, 0 for anything else.
constexpr std::array<uint8_t, 256> MakeDigitTable() {
  std::array<uint8_t, 256> table{};
  for (size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
  return table;
}
constexpr std::array<uint8_t, 256> kDigitOf = MakeDigitTable();

constexpr bool FillersOutsideAlphabet() {
  for (char f : kFillers)
    if (kAlphabet.find(f) != std::string_view::npos) return false;
  return true;
}
static_assert(FillersOutsideAlphabet());

}  // namespace

ProtectedInt::ProtectedInt() { FillWithFillers(); }

ProtectedInt::ProtectedInt(int32_t value) {
  FillWithFillers();
  Set(value);
}

ProtectedInt::ProtectedInt(const ProtectedInt& other) {
  FillWithFillers();
  Set(other.Get());
}

ProtectedInt& ProtectedInt::operator=(const ProtectedInt& other) {
  Set(other.Get());
  return *this;
}

ProtectedInt::~ProtectedInt() {
  // Through a volatile pointer, so the overwrite is not dropped as a dead store.
  volatile char* text = text_.data();
  for (int i = 0; i < kDigits; ++i) text[i] = kFillers[static_cast<size_t>(std::rand() % 4)];
}

void ProtectedInt::FillWithFillers() {
  for (char& c : text_) c = kFillers[static_cast<size_t>(std::rand() % 4)];
}

void ProtectedInt::Set(int32_t value) {
  uint32_t u = static_cast<uint32_t>(value);
  FillWithFillers();
  int p = kDigits - 1;
  // Digits are written only as far as the value needs them, the last two always.
  while (u / (kBase * kBase) != 0) {
    text_[static_cast<size_t>(p)] = kAlphabet[u % kBase];
    --p;
    u /= kBase;
  }
  text_[static_cast<size_t>(p)] = kAlphabet[u % kBase];
  text_[static_cast<size_t>(p - 1)] = kAlphabet[u / kBase];
}

void ProtectedInt::Add(int32_t delta) {
  Set(static_cast<int32_t>(static_cast<uint32_t>(Get()) + static_cast<uint32_t>(delta)));
}

int32_t ProtectedInt::Decode(std::span<const char, kDigits> text) {
  uint32_t sum = 0;
  for (char c : text) sum = sum * kBase + kDigitOf[static_cast<uint8_t>(c)];
  return static_cast<int32_t>(sum);
}

char ProtectedInt::DigitChar(int digit) { return kAlphabet[static_cast<size_t>(digit)]; }

char ProtectedInt::FillerChar(int index) { return kFillers[static_cast<size_t>(index)]; }

}  // namespace tam
