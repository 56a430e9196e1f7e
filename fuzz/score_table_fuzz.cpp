// Feeds arbitrary bytes, as a score table file, to the score table reader: the text reader alone,
// and the table loading the file from its directory. Besides the sanitizers' checks it aborts when
// a row breaks the table's promises (a name as a row holds it: never empty, at most 11 bytes) or
// when the table does not read back the same after our own writer has written it.
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "results/score_table.h"

namespace {

using tam::fuzz::Require;
using tam::ScoreTable;

bool SameRows(const ScoreTable::Rows& a, const ScoreTable::Rows& b) {
  for (int row = 0; row < ScoreTable::kRows; ++row)
    if (a[row].score != b[row].score || a[row].name != b[row].name) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ScoreTable::Rows rows = ScoreTable::ParseRows(text);
  for (const tam::ScoreEntry& e : rows) {
    Require(!e.name.empty() && e.name.size() <= ScoreTable::kMaxNameLength);
    Require(ScoreTable::RecordedName(e.name) == e.name);
  }
  // Every table the reader gives reads back as it was written.
  Require(SameRows(ScoreTable::ParseRows(ScoreTable::FormatRows(rows)), rows));

  // The same bytes as a table file in the table directory load as the text reader reads them.
  const std::string& folder = tam::fuzz::PrivateFolder();
  Require(tam::fuzz::WriteBytes(folder + "input.sco", {data, size}));
  ScoreTable table;
  table.SetDirectory(folder);
  Require(table.Load("input"));
  for (int row = 0; row < ScoreTable::kRows; ++row)
    Require(table.GetEntry(row).score == rows[row].score && table.GetEntry(row).name == rows[row].name);
  std::string leader = "unchanged";
  table.ReadTopName("input", leader);
  Require(leader == rows[0].name);
  return 0;
}
