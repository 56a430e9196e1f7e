#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tam {

// One row of a score table: the points and the player's name (at most 11 bytes).
struct ScoreEntry {
  int32_t score = 0;
  std::string name;
};

// The 50 best scores of one song, kept as a small text file per song ("<table name>.sco", one
// "name score-in-hex" line a row) in the table directory, which lies in the edition's own data
// folder. Tables that ship with the game are read from the program directory and never
// written there.
class ScoreTable {
 public:
  static constexpr int kRows = 50;
  static constexpr size_t kMaxNameLength = 11;  // bytes
  static constexpr const char* kNoName = "NoName";
  using Rows = std::array<ScoreEntry, kRows>;

  // Every row {0, "emptyone"}; no directory chosen yet (nothing is read or written).
  ScoreTable();

  // Chooses the table directory once, in the edition's data folder `user_data_dir` (ending
  // with '/'): the first line of its "scoredir.cfg" (a relative path is taken from
  // `user_data_dir`; the file is created holding "scTables/" when missing). A directory
  // without "template.sco" gets one written; when that fails the default
  // `user_data_dir`/scTables/ is tried, and when no folder can take a file the tables are kept
  // in memory for this run (Save answers false). `shipped_dir` holds the tables that ship with
  // the game; they are only read.
  void ChooseDirectory(const std::string& user_data_dir, const std::string& shipped_dir);

  // Reads the table (a copy kept in memory after a failed save, else the file, else the
  // shipped table), creating the file with 50 rows {0, "newPlay"} when none exists. Every good
  // row of a damaged file is kept, best first; missing rows are {0, "newPlay"}. Always true.
  bool Load(const std::string& table_name);
  // Writes all 50 rows, whole or not at all; false when the file cannot be written, and then
  // the rows are kept in memory so that Load and ReadTopName see them for the rest of the run.
  bool Save(const std::string& table_name);
  // Inserts a score below every equal or better one under RecordedName(name); the place
  // 0..49, or 50 when not placed.
  int Insert(const ScoreEntry& entry);
  // A copy of row `index` (0..49).
  ScoreEntry GetEntry(int index) const;
  // The name of the best row, as Load would read it, into `destination`; unchanged when there
  // is no table. Never creates a file.
  void ReadTopName(const std::string& table_name, std::string& destination) const;

  const std::string& Directory() const { return directory_; }
  // Uses `directory` (ending with '/') as it is, without the start-up choice.
  void SetDirectory(std::string directory) { directory_ = std::move(directory); }
  void SetShippedDirectory(std::string directory) { shipped_directory_ = std::move(directory); }

  // A name as a row holds it, so that it reads back exactly: control characters (a line end in
  // a name from the settings file, tabs, NUL) become blanks, blanks around it are dropped, it
  // is cut to 11 bytes without splitting a UTF-8 character, and a name with nothing left is
  // kNoName.
  static std::string RecordedName(std::string_view name);
  // The rows of a table file's text: one "name score" line a row, split at the line's last
  // blank; a line that does not hold a name and a hexadecimal score of 1..8 digits is left
  // out; the good rows are sorted best first (equal scores keep their order) and the rest are
  // {0, "newPlay"}.
  static Rows ParseRows(std::string_view text);
  // The text of a table file: "name score-in-hex" lines, as ParseRows reads them.
  static std::string FormatRows(const Rows& rows);

 private:
  std::string PathOf(const std::string& table_name) const { return directory_ + table_name + ".sco"; }
  // The table's text from the table directory, else from the shipped tables; none when
  // neither holds the file. `missing` is set when no file exists at all.
  bool ReadTableText(const std::string& table_name, std::string& text, bool* missing) const;
  bool DirectoryTakesTables(const std::string& directory);

  Rows entries_;
  std::string directory_;
  std::string shipped_directory_;
  std::map<std::string, Rows> unsaved_;  // tables whose last save failed, by table name
};

}  // namespace tam
