// Feeds arbitrary bytes, as an open "charinfo.ini", to the mascots' record reader. Besides the
// sanitizers' checks it aborts when a record breaks its promises (a name of at most 31
// characters without a NUL) or reads differently from the same bytes given record by record.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz_support.h"
#include "select/character_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tam::fuzz::Require;
  if (size == 0) return 0;  // fmemopen takes no empty buffer
  std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return 0;
  const auto records = tam::ReadCharacterRecords(file);
  std::fclose(file);
  for (size_t i = 0; i < records.size(); ++i) {
    const tam::CharacterRecord& r = records[i];
    Require(r.name.size() <= 31 && r.name.find('\0') == std::string::npos);
    const size_t at = i * tam::kCharacterRecordSize;
    if (at + tam::kCharacterRecordSize > size) {
      Require(r.name.empty() && r.frame_count == 0);  // a record cut short is left empty
      continue;
    }
    Require(std::memcmp(r.name.data(), data + at, r.name.size()) == 0);
    Require(r.frame_count == data[at + 32] && r.transparent == data[at + 33]);
    Require(r.table[3][4] == data[at + 53]);
  }
  Require(tam::ReadCharacterRecords(nullptr)[0].name.empty());
  return 0;
}
