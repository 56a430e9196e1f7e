#include "results/score_table.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <span>
#include <vector>

#include "platform/byte_io.h"
#include "platform/trace.h"
#include "platform/utf8_text.h"
#include "res/file_paths.h"

namespace tam {
namespace {

// A table is 50 short lines; reading stops here, whatever a damaged file holds after it.
constexpr size_t kMaxTableBytes = 256 * 1024;
constexpr size_t kMaxConfigBytes = 64 * 1024;
constexpr const char* kDefaultTableFolder = "scTables/";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A score as "%x" reads it: lower- or upper-case hexadecimal, 1 to 8 digits.
bool ParseHex(std::string_view token, int32_t& value) {
  if (token.empty() || token.size() > 8) return false;
  uint32_t v = 0;
  for (char c : token) {
    uint32_t digit;
    if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
    else return false;
    v = v * 16 + digit;
  }
  value = static_cast<int32_t>(v);
  return true;
}

// Up to `max_bytes` of the file. False when it cannot be read; `missing` tells whether it
// does not exist at all (any other failure leaves the file alone).
bool ReadPrefix(const std::string& path, size_t max_bytes, std::string& text, bool* missing) {
  bool cut = false;
  errno = 0;
  const auto bytes = platform::ReadFileHead(path, max_bytes, cut);
  if (missing) *missing = !bytes && errno == ENOENT;
  if (!bytes) return false;
  text.assign(bytes->begin(), bytes->end());
  return true;
}

bool WriteText(const std::string& path, const std::string& text) {
  return platform::WriteFileAtomically(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

ScoreTable::Rows NewTable() {
  ScoreTable::Rows rows;
  for (ScoreEntry& e : rows) e = {0, "newPlay"};
  return rows;
}

// The first line of scoredir.cfg: a path may hold blanks and any UTF-8; the line end (LF or
// CR LF) and a leading byte-order mark are not part of it.
std::string FirstLine(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  text = text.substr(0, text.find('\n'));
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

ScoreTable::ScoreTable() {
  for (ScoreEntry& e : entries_) e = {0, "emptyone"};
}

std::string ScoreTable::RecordedName(std::string_view name) {
  // Control characters would break the one-row-a-line structure of the file (a line end in a
  // USERID written by hand into the settings file, for one): each becomes a blank.
  std::string clean(name);
  for (char& c : clean)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  std::string cut = platform::FitToField(TrimBlanks(clean), kMaxNameLength);
  cut = std::string(TrimBlanks(cut));
  return cut.empty() ? kNoName : cut;
}

ScoreTable::Rows ScoreTable::ParseRows(std::string_view text) {
  std::vector<ScoreEntry> good;
  while (!text.empty() && good.size() < static_cast<size_t>(kRows)) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || IsBlank(line.back()))) line.remove_suffix(1);
    // The score never holds a blank, so the last blank ends the name, which may hold blanks.
    const size_t split = line.find_last_of(" \t");
    if (split == std::string_view::npos) continue;
    int32_t score;
    if (!ParseHex(line.substr(split + 1), score)) continue;
    // An empty name (written by earlier versions as " score") reads as kNoName.
    good.push_back({score, RecordedName(line.substr(0, split))});
  }
  Rows rows = NewTable();
  std::copy(good.begin(), good.end(), rows.begin());
  // The filling rows are sorted in too: a negative score (which the game never makes, but a
  // file may hold) goes below them, so a table reads back the same after it is saved.
  std::stable_sort(rows.begin(), rows.end(), [](const ScoreEntry& a, const ScoreEntry& b) { return a.score > b.score; });
  return rows;
}

std::string ScoreTable::FormatRows(const Rows& rows) {
  std::string text;
  char score[16];
  for (const ScoreEntry& e : rows) {
    std::snprintf(score, sizeof score, " %x\n", static_cast<uint32_t>(e.score));
    text += RecordedName(e.name);
    text += score;
  }
  return text;
}

bool ScoreTable::DirectoryTakesTables(const std::string& directory) {
  directory_ = directory;
  if (res::PathExists(PathOf("template"))) return true;
  const Rows kept = entries_;
  for (ScoreEntry& e : entries_) e = {0, "emptyone"};
  const bool written = WriteText(PathOf("template"), FormatRows(entries_));
  entries_ = kept;
  return written;
}

void ScoreTable::ChooseDirectory(const std::string& user_data_dir, const std::string& shipped_dir) {
  shipped_directory_ = shipped_dir;
  const std::string fallback = user_data_dir + kDefaultTableFolder;
  const std::string config = user_data_dir + "scoredir.cfg";
  std::string chosen = fallback;
  std::string text;
  bool missing = false;
  if (ReadPrefix(config, kMaxConfigBytes, text, &missing)) {
    const std::string line = FirstLine(text);
    // A relative path is taken from the data folder, so a moved or copied folder keeps working.
    if (!line.empty()) chosen = line.front() == '/' ? line : user_data_dir + line;
  } else if (missing) {
    res::MakeDirectories(user_data_dir);
    WriteText(config, kDefaultTableFolder);
  }
  if (chosen == fallback) res::MakeDirectories(fallback);
  if (DirectoryTakesTables(chosen)) return;
  if (chosen != fallback) {
    platform::Trace("Score tables: %s cannot be written, %s is used\n", chosen.c_str(), fallback.c_str());
    res::MakeDirectories(fallback);
    if (DirectoryTakesTables(fallback)) return;
  }
  // Never the program directory: the scores of this run are kept in memory and every save
  // reports its failure, so the player is told.
  platform::Trace("Score tables: %s cannot be written, scores are kept for this run only\n", fallback.c_str());
  directory_ = fallback;
}

bool ScoreTable::ReadTableText(const std::string& table_name, std::string& text, bool* missing) const {
  bool own_missing = false;
  if (ReadPrefix(PathOf(table_name), kMaxTableBytes, text, &own_missing)) return true;
  bool shipped_missing = true;
  if (own_missing && !shipped_directory_.empty() &&
      ReadPrefix(shipped_directory_ + table_name + ".sco", kMaxTableBytes, text, &shipped_missing))
    return true;
  if (missing) *missing = own_missing && shipped_missing;
  return false;
}

bool ScoreTable::Load(const std::string& table_name) {
  if (const auto kept = unsaved_.find(table_name); kept != unsaved_.end()) {
    entries_ = kept->second;
    return true;
  }
  std::string text;
  bool missing = false;
  if (!directory_.empty() && ReadTableText(table_name, text, &missing)) {
    entries_ = ParseRows(text);
    return true;
  }
  entries_ = NewTable();
  if (!directory_.empty() && missing) WriteText(PathOf(table_name), FormatRows(entries_));
  return true;
}

bool ScoreTable::Save(const std::string& table_name) {
  if (!directory_.empty() && WriteText(PathOf(table_name), FormatRows(entries_))) {
    unsaved_.erase(table_name);
    return true;
  }
  unsaved_[table_name] = entries_;
  platform::Trace("Score table %s could not be saved\n", PathOf(table_name).c_str());
  return false;
}

int ScoreTable::Insert(const ScoreEntry& entry) {
  int place = 0;
  while (place < kRows && entries_[place].score >= entry.score) ++place;
  if (place < kRows) {
    for (int i = kRows - 1; i > place; --i) entries_[i] = entries_[i - 1];
    entries_[place] = {entry.score, RecordedName(entry.name)};
  }
  platform::Trace("New Score Inserted At %d\n", place);
  return place;
}

ScoreEntry ScoreTable::GetEntry(int index) const {
  if (index < 0 || index >= kRows) return {};
  return entries_[index];
}

void ScoreTable::ReadTopName(const std::string& table_name, std::string& destination) const {
  if (const auto kept = unsaved_.find(table_name); kept != unsaved_.end()) {
    destination = kept->second[0].name;
    return;
  }
  std::string text;
  if (!directory_.empty() && ReadTableText(table_name, text, nullptr)) destination = ParseRows(text)[0].name;
}

}  // namespace tam
