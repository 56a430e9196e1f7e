// Writes the seed corpus of rank_query_fuzz: queries made by the game's query builder (with a
// fixed key), the longest one, one with names to cut, one cut short, and one of the earlier form.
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
  tam::platform::RankSecretKey key;
  // Byte i is i * 5 modulo 256 (0, 5, 10 and so on), so every run signs with the same key.
  for (size_t i = 0; i < key.Bytes().size(); ++i) key.Bytes()[i] = static_cast<uint8_t>(i * 5);
  tam::RankQueryFields f;
  f.id = "Player01";
  f.score = 123456;
  f.song_size = 812;
  f.chart_sums = {10, 20, 65535, 0, 7, 300, 4000};
  f.percent = 87;
  f.song_codes = {2004, 3, 15};
  f.time = 1700000000;
  f.title = "Starfield Run";
  f.artist = "Brasswood Studio";
  // value() throws when the builder gives no query, which ends the program before any seed is
  // written.
  const std::string plain = tam::BuildRankQuery(f, "rank.example.org", key).value();
  // Only the names change; the other fields carry over. The title mixes a two-byte letter, an e
  // with a separate combining accent and three-byte Hangul, so a cut by bytes can land inside a
  // character or between a letter and its mark.
  f.title = "Caf\xc3\xa9 e\xcc\x81t\xc3\xa9 \xea\xb0\x80\xea\xb0\x80\xea\xb0\x80 and a long tail";
  f.artist = "\xe3\x81\x8b\xe3\x82\x99 voices";
  const std::string names = tam::BuildRankQuery(f, "rank.example.org", key).value();
  f.id = std::string(32, 'Z');
  // Written as a subtraction because 2147483648 does not fit an int. With its sign this is the
  // longest 32-bit number in decimal, 11 characters, as 65535 and 4294967295 are for 16 and 32
  // unsigned bits.
  f.score = -2147483647 - 1;
  f.song_size = 65535;
  f.chart_sums.fill(65535);
  f.song_codes.fill(65535);
  f.time = 4294967295;
  f.nonce.fill(0xff);
  f.title = std::string(40, 'T');
  f.artist.clear();
  const std::string longest = tam::BuildRankQuery(f, "rank.example.org", key).value();
  // Kept as literal text because the builder no longer makes this form. It repeats the first
  // query's id, score and sums but holds no title or artist.
  const std::string old =
      "t1.Player01.123456.812.10-20-65535-0-7-300-4000.87.2004-3-15.1700000000.AxQlNkdYaXqLnK2-z-DxAg."
      "T9Ss5v1J1sUiyRSmOWOYeuPbLEsYvggVYP1qRj8nMZ4";
  return tam::fuzz::WriteSeeds(argc, argv,
                               {
                                   {"plain.txt", Bytes(plain)},
                                   {"names.txt", Bytes(names)},
                                   {"longest.txt", Bytes(longest)},
                                   {"cut.txt", Bytes(plain.substr(0, 60))},
                                   {"old.txt", Bytes(old)},
                               });
}
