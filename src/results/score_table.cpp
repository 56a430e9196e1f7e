#include "results/score_table.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/byte_io.h"
#include "platform/trace.h"
#include "res/file_paths.h"

namespace tam {
namespace {

std::string CutName(const std::string& name) {
  return name.size() > ScoreTable::kMaxNameLength ? name.substr(0, ScoreTable::kMaxNameLength) : name;
}

std::string FormatRows(const std::array<ScoreEntry, ScoreTable::kRows>& rows) {
  std::string text;
  char line[64];
  for (const ScoreEntry& e : rows) {
    std::snprintf(line, sizeof line, " %x\n", static_cast<uint32_t>(e.score));
    text += e.name;
    text += line;
  }
  return text;
}

bool WriteText(const std::string& path, const std::string& text) {
  return platform::WriteFileAtomically(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// A score as "%x" reads it: lower- or upper-case hexadecimal, at most 8 digits.
bool ParseHex(const std::string& token, int32_t& value) {
  if (token.empty() || token.size() > 8) return false;
  uint32_t v = 0;
  for (char c : token) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    v = v * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                     : std::tolower(c) - 'a' + 10);
  }
  value = static_cast<int32_t>(v);
  return true;
}

}  // namespace

ScoreTable::ScoreTable() {
  for (ScoreEntry& e : entries_) e = {0, "emptyone"};
}

void ScoreTable::ChooseDirectory(const std::string& config_dir, const std::string& default_directory,
                                 const std::string& fallback_directory) {
  directory_ = default_directory;
  const std::string config = config_dir + "scoredir.cfg";
  std::ifstream in(config);
  std::string first;
  if (in && (in >> first)) {
    directory_ = first;
  } else if (!in) {
    WriteText(config, default_directory);
    res::MakeDirectories(default_directory);
  }
  if (std::ifstream(PathOf("template")).good()) return;
  if (Save("template")) return;
  directory_ = fallback_directory;
  res::MakeDirectories(fallback_directory);
}

bool ScoreTable::Load(const std::string& table_name) {
  const std::string path = PathOf(table_name);
  std::ifstream in(path);
  if (!in) {
    std::array<ScoreEntry, kRows> fresh;
    for (ScoreEntry& e : fresh) e = {0, "newPlay"};
    WriteText(path, FormatRows(fresh));
    in.open(path);
  }
  int row = 0;
  std::string name, score_text;
  while (row < kRows && in >> name >> score_text) {
    int32_t score;
    if (!ParseHex(score_text, score)) break;  // garbage: the rest is a new table
    entries_[row++] = {score, CutName(name)};
  }
  for (; row < kRows; ++row) entries_[row] = {0, "newPlay"};
  return true;
}

bool ScoreTable::Save(const std::string& table_name) const { return WriteText(PathOf(table_name), FormatRows(entries_)); }

int ScoreTable::Insert(const ScoreEntry& entry) {
  int place = 0;
  while (place < kRows && entries_[place].score >= entry.score) ++place;
  if (place < kRows) {
    for (int i = kRows - 1; i > place; --i) entries_[i] = entries_[i - 1];
    entries_[place] = {entry.score, CutName(entry.name)};
  }
  platform::Trace("New Score Inserted At %d\n", place);
  return place;
}

ScoreEntry ScoreTable::GetEntry(int index) const {
  if (index < 0 || index >= kRows) return {};
  return entries_[index];
}

void ScoreTable::ReadTopName(const std::string& table_name, std::string& destination) const {
  std::ifstream in(PathOf(table_name));
  std::string name;
  if (in >> name) destination = CutName(name);
}

}  // namespace tam
