/*
 * Reads a text table of program codes and names into two arrays that share one position, so a
 * position found from a code also gives its name. One extra name past the codes answers for
 * whatever is not found. The class lookup works apart from the table, from the bits of the code
 * alone.
 */
#include "song/instrument_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tam {
namespace {
constexpr int16_t kClassByFamily[16] = {0, 1, 0, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
constexpr int16_t kDrumClass = 12;
}  // namespace

int16_t InstrumentClass(uint32_t program_code) {
  // Bit 31 has to be tested first, because the mask below drops it. Without it, 0x19 is 25, 25 / 8
  // = 3, and entry 3 gives class 2.
  if (program_code & 0x80000000u) return kDrumClass;
  return kClassByFamily[(program_code & 0x7F) / 8];
}

InstrumentList::InstrumentList() { names_[kNoInstrument] = "No Instrument"; }

int InstrumentList::Read(std::FILE* stream) {
  if (!stream) return 0;
  char line[512];
  int count = 0;
  while (count < kCount && std::fgets(line, sizeof line, stream)) {
    size_t length = std::strlen(line);
    // A line longer than the buffer: drop the rest of it.
    if (length > 0 && line[length - 1] != '\n' && !std::feof(stream)) {
      int c;
      while ((c = std::fgetc(stream)) != EOF && c != '\n') {
      }
    }
    std::string text(line, length);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
    char* end = nullptr;
    // Without hex digits the code is 0 and `end` stays at the start, so the name begins there; a
    // blank line still takes a position.
    const unsigned long code = std::strtoul(text.c_str(), &end, 16);
    size_t name_at = static_cast<size_t>(end - text.c_str());
    while (name_at < text.size() && (text[name_at] == ' ' || text[name_at] == '\t')) ++name_at;
    codes_[static_cast<size_t>(count)] = static_cast<uint32_t>(code);
    names_[static_cast<size_t>(count)] = text.substr(name_at, kMaxNameLength);
    ++count;
  }
  return count;
}

int16_t InstrumentList::IndexOf(uint32_t program_code) const {
  for (int i = 0; i < kCount; ++i)
    if (codes_[static_cast<size_t>(i)] == program_code) return static_cast<int16_t>(i);
  return kNoInstrument;
}

const std::string& InstrumentList::Name(int index) const {
  // kCount itself passes: it is the place of the extra name.
  if (index < 0 || index > kCount) return names_[kNoInstrument];
  return names_[static_cast<size_t>(index)];
}

}  // namespace tam
