// Writes the seed corpus of score_table_fuzz: tables saved by the score table itself (a new table,
// one with scores inserted among equal ones, names of every length) and a hand-edited one.
// Usage: score_table_seeds <folder>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "platform/byte_io.h"
#include "results/score_table.h"

int main(int argc, char** argv) {
  const std::string& folder = tam::fuzz::PrivateFolder();
  std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
  auto keep = [&](const std::string& name, tam::ScoreTable& table) {
    if (!table.Save(name)) return false;
    auto bytes = tam::platform::ReadWholeFile(folder + name + ".sco");
    if (!bytes) return false;
    seeds.emplace_back(name + ".sco", std::move(*bytes));
    return true;
  };
  tam::ScoreTable table;
  table.SetDirectory(folder);
  table.Load("new");  // written as a new table
  if (!keep("new", table)) return 1;
  const char* names[] = {"A", "Kim", "Player", "LongerName", "ElevenChars", "TwelveLetter", "\xED\x95\x9C\xEA\xB8\x80"};
  int32_t score = 5000;
  for (const char* name : names) {
    table.Insert({score, name});
    table.Insert({score, name});
    score = score * 3 / 2 + 1;
  }
  table.Insert({0x7FFFFFFF, "Top"});
  table.Insert({-1, "Negative"});
  if (!keep("played", table)) return 1;
  seeds.emplace_back("edited.sco", tam::fuzz::Text("Kim 1F40\nLee ff\n\tPark   10\r\nnoscore\nX 123456789\n"));
  return tam::fuzz::WriteSeeds(argc, argv, seeds);
}
