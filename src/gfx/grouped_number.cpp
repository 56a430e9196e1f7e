/*
 * Copies the digits left to right, adding a comma wherever the count still to come divides by
 * three.
 */
#include "gfx/grouped_number.h"

namespace tam {

std::string GroupedNumber(uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace tam
