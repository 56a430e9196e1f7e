// Feeds arbitrary bytes, as a score table file, to the score table reader. Besides the
// sanitizers' checks it aborts when the table it loads does not read back the same after it has
// been saved, or when the best player's name disagrees with the first row.
#include <cstdint>

#include "fuzz_support.h"
#include "results/score_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tam::fuzz::Require;
  const std::string& folder = tam::fuzz::PrivateFolder();
  Require(tam::fuzz::WriteBytes(folder + "input.sco", {data, size}));
  tam::ScoreTable table;
  table.SetDirectory(folder);
  table.Load("input");
  Require(table.Save("saved"));
  tam::ScoreTable again;
  again.SetDirectory(folder);
  again.Load("saved");
  for (int row = 0; row < tam::ScoreTable::kRows; ++row) {
    const tam::ScoreEntry a = table.GetEntry(row);
    const tam::ScoreEntry b = again.GetEntry(row);
    Require(a.score == b.score && a.name == b.name);
  }
  std::string leader = "unchanged";
  again.ReadTopName("saved", leader);
  Require(leader == table.GetEntry(0).name);
  return 0;
}
