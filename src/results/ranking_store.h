#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "results/rank_query.h"

namespace tam {

// The local ranking record, "Ranking.dat" in the edition's data folder
// ($XDG_DATA_HOME/<program>/): every score the player chose to record, each with the signed
// ranking query that proves it, so that it can be sent later. A text file, one line each:
//
//   TamRankingRecord 1                                  (the format and its version)
//   <SongSize> <score> <code1> <code2> <code3> <query>  (one line per record, oldest first)
//
// SongSize and the three song codes are unsigned 16-bit decimals, the score a signed 32-bit
// decimal, the query the text of results/rank_query.h (or of its earlier form, which records of
// earlier versions hold); fields are separated by one space and
// every line ends with '\n'. The file is written whole or not at all (temporary file, flush,
// rename). A damaged file (a cut or garbled line, a garbled header) keeps every sound record,
// also those after the damage: only the lines that are not records are passed over. Before the
// next save replaces it, the damaged original is kept beside it as
// "Ranking.dat.damaged-<seconds since 1970>", so the new file never holds less than was
// readable and nothing is lost. A file of another version or one that cannot be read is never
// overwritten.
class RankingStore {
 public:
  static constexpr const char* kFileName = "Ranking.dat";
  static constexpr int kVersion = 1;

  struct Record {
    uint16_t song_size = 0;
    int32_t score = 0;
    uint16_t code1 = 0, code2 = 0, code3 = 0;
    std::string query;
  };

  // Reads the record file at `path` (a missing file is an empty record); false when the file
  // exists but cannot be read or is of another version (Save then refuses to replace it).
  bool Open(const std::string& path);
  // Adds a record in memory; false (nothing added) when the query is not one.
  bool AddRecord(uint16_t song_size, int32_t score, uint16_t code1, uint16_t code2, uint16_t code3,
                 const std::string& query);
  // Writes every record to `path` atomically; false when it could not (the old file is then as
  // it was) or when the opened file must not be replaced.
  bool Save(const std::string& path);
  // Forgets the records.
  void Close();

  const std::vector<Record>& Records() const { return records_; }
  // The opened file held something after its last sound record.
  bool Damaged() const { return damaged_; }

  // The file's text for `records`.
  static std::string Format(const std::vector<Record>& records);

 private:
  std::vector<Record> records_;
  std::string original_;  // the damaged file as read, kept aside before it is replaced
  bool damaged_ = false;
  bool refuse_save_ = false;
};

}  // namespace tam
