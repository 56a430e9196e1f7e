#pragma once
#include <cstdint>
#include <string>

namespace tam {

// `value` in decimal with its thousands separated by commas, as screens show counts ("20,000").
std::string GroupedNumber(uint64_t value);

}  // namespace tam
