// Writes the seed corpus of chart_cache_fuzz: cache files our writer makes (empty, one chart,
// a refused file and texts in UTF-8), and one cut short.
// Usage: chart_cache_seeds <folder>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "song/chart_header_cache.h"

int main(int argc, char** argv) {
  std::vector<tam::ChartCacheEntry> entries(3);
  entries[0] = {"/music/BMAlbum/Pack/Tune/tune.bms", {4096, 1'700'000'000'000'000'000, 1'700'000'000'000'000'001},
                {false, 7, 1, 1, 0, "Artist", "Trance", "Tune"}};
  entries[1] = {"/music/BMAlbum/Pack/Tune/words.bms", {10, 1, 2}, {true, 0, 0, 0, 0, "", "", ""}};
  entries[2] = {"/music/BMAlbum/\xED\x95\x9C/x.bme", {77, 3, 4},
                {false, 12, 3, 0, 1, "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", "G", "\xE2\x98\x85"}};
  const std::vector<uint8_t> three = tam::EncodeChartCache(entries);
  return tam::fuzz::WriteSeeds(argc, argv,
                               {
                                   {"empty.cache", tam::EncodeChartCache({})},
                                   {"one.cache", tam::EncodeChartCache({entries.data(), 1})},
                                   {"three.cache", three},
                                   {"cut.cache", {three.begin(), three.begin() + 60}},
                               });
}
