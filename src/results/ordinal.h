#pragma once
#include <string>

namespace tam {

// An English ordinal of a place counted from 1: "1st", "2nd", "3rd", "4th", "11th", "12th",
// "13th", "21st", "42nd", "111th".
std::string Ordinal(int place);

}  // namespace tam
