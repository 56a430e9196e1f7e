#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace tam {

// One row of a score table: the points and the player's name (at most 11 characters).
struct ScoreEntry {
  int32_t score = 0;
  std::string name;
};

// The 50 best scores of one song, kept as a small text file per song ("<table name>.sco", one
// "name score-in-hex" line a row) in the table directory.
class ScoreTable {
 public:
  static constexpr int kRows = 50;
  static constexpr size_t kMaxNameLength = 11;

  // Every row {0, "emptyone"}; no directory chosen yet.
  ScoreTable();

  // Chooses the table directory once: the first word of "scoredir.cfg" in `config_dir` (the
  // file is created with `default_directory` when missing); a directory without
  // "template.sco" gets one written, and when that fails the program's own
  // `fallback_directory` is used without further test. Directories end with '/'.
  void ChooseDirectory(const std::string& config_dir, const std::string& default_directory,
                       const std::string& fallback_directory);

  // Reads the table file, creating it with 50 rows {0, "newPlay"} when missing. A file with
  // fewer good rows keeps what it has and fills the rest as a new table. Always true.
  bool Load(const std::string& table_name);
  // Writes all 50 rows, whole or not at all; false when the file cannot be written.
  bool Save(const std::string& table_name) const;
  // Inserts a score below every equal or better one; the place 0..49, or 50 when not placed.
  int Insert(const ScoreEntry& entry);
  // A copy of row `index` (0..49).
  ScoreEntry GetEntry(int index) const;
  // The first name in the table file into `destination`; unchanged when there is no file.
  void ReadTopName(const std::string& table_name, std::string& destination) const;

  const std::string& Directory() const { return directory_; }
  void SetDirectory(std::string directory) { directory_ = std::move(directory); }

 private:
  std::string PathOf(const std::string& table_name) const { return directory_ + table_name + ".sco"; }

  std::array<ScoreEntry, kRows> entries_;
  std::string directory_;
};

}  // namespace tam
