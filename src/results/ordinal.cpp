/*
 * Picks the suffix from the last two digits, so 111 looks at 11 and keeps "th" while 121 takes
 * "st".
 */
#include "results/ordinal.h"

namespace tam {

std::string Ordinal(int place) {
  const int last_two = (place < 0 ? -place : place) % 100;
  const char* suffix = "th";
  if (last_two < 11 || last_two > 13) {
    switch (last_two % 10) {
      case 1: suffix = "st"; break;
      case 2: suffix = "nd"; break;
      case 3: suffix = "rd"; break;
      default: break;
    }
  }
  return std::to_string(place) + suffix;
}

}  // namespace tam
