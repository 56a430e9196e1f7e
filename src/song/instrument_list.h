#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tam {

// The instrument list ("instlist.txt" in the pack): 236 program codes with their names, and
// name 236, "No Instrument", for codes that are not in the list.
class InstrumentList {
 public:
  static constexpr int kCount = 236;
  static constexpr int kNoInstrument = 236;
  static constexpr size_t kMaxNameLength = 31;

  InstrumentList();
  // Reads lines of "hex-code  name" from the stream (at most 236); answers how many were read.
  int Read(std::FILE* stream);
  // The first position whose code equals `program_code`, else kNoInstrument.
  int16_t IndexOf(uint32_t program_code) const;
  const std::string& Name(int index) const;
  uint32_t Code(int index) const { return index >= 0 && index < kCount ? codes_[index] : 0; }

 private:
  std::array<uint32_t, kCount> codes_{};
  std::array<std::string, kCount + 1> names_;
};

// The instrument class of a program code: the General MIDI family's class, 12 for drums.
int16_t InstrumentClass(uint32_t program_code);

}  // namespace tam
