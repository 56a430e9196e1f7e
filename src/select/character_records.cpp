/*
 * Reads fixed-size character records from a stream into an array, stopping at the first incomplete
 * one so that it and those after it keep their defaults.
 */
#include "select/character_records.h"

#include <cstring>

namespace tam {

std::array<CharacterRecord, kCharacterCount> ReadCharacterRecords(std::FILE* stream) {
  std::array<CharacterRecord, kCharacterCount> records{};
  if (!stream) return records;
  for (CharacterRecord& record : records) {
    uint8_t raw[kCharacterRecordSize];
    if (std::fread(raw, 1, sizeof raw, stream) != sizeof raw) break;
    // The bound of 31 ends a name that has no NUL.
    record.name.assign(reinterpret_cast<const char*>(raw), strnlen(reinterpret_cast<const char*>(raw), 31));
    record.frame_count = raw[32];
    record.transparent = raw[33];
    for (int row = 0; row < 4; ++row)
      for (int step = 0; step < 5; ++step) record.table[row][step] = raw[34 + row * 5 + step];
  }
  return records;
}

}  // namespace tam
