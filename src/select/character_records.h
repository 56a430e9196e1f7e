#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tam {

// One character's record of "charinfo.ini": eight records of 54 bytes (name, frame count,
// transparent colour, 4 x 5 animation table).
struct CharacterRecord {
  std::string name;
  uint8_t frame_count = 0;
  uint8_t transparent = 0;
  std::array<std::array<uint8_t, 5>, 4> table{};  // row 0 idle, then Hit, Good, Fault
};
inline constexpr int kCharacterCount = 8;
inline constexpr size_t kCharacterRecordSize = 54;

// Reads the eight records; missing ones stay empty.
std::array<CharacterRecord, kCharacterCount> ReadCharacterRecords(std::FILE* stream);

}  // namespace tam
