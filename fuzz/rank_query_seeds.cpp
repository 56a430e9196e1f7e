// Writes the seed corpus of rank_query_fuzz: queries made by the game's query builder (with a
// fixed key), the longest one, and one cut short.
// Usage: rank_query_seeds <folder>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/rank_crypto.h"
#include "results/rank_query.h"

namespace {
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
}  // namespace

int main(int argc, char** argv) {
  tam::platform::RankKey key;
  for (size_t i = 0; i < key.Bytes().size(); ++i) key.Bytes()[i] = static_cast<uint8_t>(i * 5);
  tam::RankQueryFields f;
  f.id = "Player01";
  f.score = 123456;
  f.song_size = 812;
  f.chart_sums = {10, 20, 65535, 0, 7, 300, 4000};
  f.percent = 87;
  f.song_codes = {2004, 3, 15};
  f.time = 1700000000;
  const std::string plain = tam::BuildRankQuery(f, key).value();
  f.id = std::string(32, 'Z');
  f.score = -2147483647 - 1;
  f.song_size = 65535;
  f.chart_sums.fill(65535);
  f.song_codes.fill(65535);
  f.time = 999999999999;
  f.nonce.fill(0xff);
  const std::string longest = tam::BuildRankQuery(f, key).value();
  return tam::fuzz::WriteSeeds(argc, argv,
                               {
                                   {"plain.txt", Bytes(plain)},
                                   {"longest.txt", Bytes(longest)},
                                   {"cut.txt", Bytes(plain.substr(0, 60))},
                               });
}
