// Writes the seed corpus of charinfo_fuzz: the charinfo.ini that artgen packs for our eight
// mascots, and cut at a record and in the middle of one.
// Usage: charinfo_seeds <folder>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "mascot_cast.h"

int main(int argc, char** argv) {
  const std::vector<uint8_t> whole = tam::tools::artgen::mascot::CharInfoBytes();
  return tam::fuzz::WriteSeeds(argc, argv,
                               {
                                   {"charinfo.ini", whole},
                                   {"three.ini", {whole.begin(), whole.begin() + 3 * 54}},
                                   {"cut.ini", {whole.begin(), whole.begin() + 100}},
                               });
}
