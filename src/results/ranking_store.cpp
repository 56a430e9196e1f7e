/*
 * Turns the record file's text into records and back, under a strict grammar in which each number
 * has one spelling. Open clears earlier state, judges the header, then parses line by line, and
 * leaves two flags that steer Save: one blocks writing altogether, the other has the text as read
 * copied aside first. AddRecord changes memory only, so a new score reaches the disk when Save
 * rewrites the whole file. A caller adding to an existing file must therefore Open it first, or
 * Save would replace it with the new records alone.
 */
#include "results/ranking_store.h"

#include <cerrno>
#include <charconv>
#include <ctime>
#include <span>
#include <string_view>

#include "platform/byte_io.h"
#include "platform/trace.h"

namespace tam {
namespace {

constexpr std::string_view kMagic = "TamRankingRecord";
constexpr size_t kMaxFileBytes = size_t{16} << 20;

template <typename T>
bool ParseNumber(std::string_view text, T& out) {
  // The longest number a record holds is "-2147483648", 11 characters; a value too wide for T,
  // such as 70000 for a 16-bit field, is refused by from_chars.
  if (text.empty() || text.size() > 12) return false;
  // "007" and "-0" are refused: Format never writes them.
  if (text.size() > 1 && (text[0] == '0' || (text[0] == '-' && text[1] == '0'))) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// The fields of one record line (without its '\n'); nullopt when the line is not sound.
std::optional<RankingStore::Record> ParseLine(std::string_view line) {
  // Two spaces in a row yield an empty part, which ParseNumber refuses; the sixth part is the
  // whole remainder, so surplus fields end up in the query check.
  std::string_view parts[6];
  for (int i = 0; i < 5; ++i) {
    const size_t space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    parts[i] = line.substr(0, space);
    line.remove_prefix(space + 1);
  }
  parts[5] = line;
  RankingStore::Record r;
  if (!ParseNumber(parts[0], r.song_size) || !ParseNumber(parts[1], r.score) || !ParseNumber(parts[2], r.code1) ||
      !ParseNumber(parts[3], r.code2) || !ParseNumber(parts[4], r.code3))
    return std::nullopt;
  // Records of earlier versions hold queries of their form: still sound records.
  if (!ParseRankQuery(parts[5]) && !IsOldRankQuery(parts[5])) return std::nullopt;
  r.query = std::string(parts[5]);
  return r;
}

// The view borrows `text`, which must live until the write returns; a temporary in the same call
// expression does.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

bool RankingStore::Open(const std::string& path) {
  Close();
  bool cut = false;
  auto bytes = platform::ReadFileHead(path, kMaxFileBytes, cut);
  if (!bytes) {
    if (errno == ENOENT) return true;
    platform::Trace("Ranking record: %s cannot be read; it is left as it is\n", path.c_str());
    refuse_save_ = true;
    return false;
  }
  // Reading goes on and Open still returns true, but Save will refuse: rewriting would lose the
  // records beyond the limit.
  if (cut) {
    platform::Trace("Ranking record: %s is too large; it is read in part and left as it is\n", path.c_str());
    refuse_save_ = true;
  }
  const std::string text(bytes->begin(), bytes->end());
  std::string_view rest = text;
  const size_t header_end = rest.find('\n');
  const std::string_view header = rest.substr(0, header_end);
  int version = 0;
  // The size test comes first, so that the index of the blank is in range and at least one
  // character is left for the version.
  const bool header_sound = header.size() > kMagic.size() + 1 && header.substr(0, kMagic.size()) == kMagic &&
                            header[kMagic.size()] == ' ' &&
                            ParseNumber(header.substr(kMagic.size() + 1), version);
  if (header_sound && version != kVersion) {
    platform::Trace("Ranking record: %s is of version %d; it is left as it is\n", path.c_str(), version);
    refuse_save_ = true;
    return false;
  }
  damaged_ = cut || !header_sound || header_end == std::string_view::npos;
  // Every sound record is kept, wherever the damage lies: a line that is not one (the header
  // included, when it is not sound) is passed over and the file counts as damaged.
  if (header_sound) rest.remove_prefix(header_end == std::string_view::npos ? rest.size() : header_end + 1);
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (end == std::string_view::npos) damaged_ = true;  // a last line without its end was cut
    std::optional<Record> record = ParseLine(line);
    if (!record) {
      damaged_ = true;
      continue;
    }
    records_.push_back(std::move(*record));
  }
  if (damaged_) {
    original_ = text;
    platform::Trace("Ranking record: %s is damaged; %zu sound records kept\n", path.c_str(), records_.size());
  }
  return true;
}

bool RankingStore::AddRecord(uint16_t song_size, int32_t score, uint16_t code1, uint16_t code2, uint16_t code3,
                             const std::string& query) {
  // Stricter than ParseLine: a query of the earlier form is read from a file but not added anew.
  if (!ParseRankQuery(query)) return false;
  records_.push_back({song_size, score, code1, code2, code3, query});
  return true;
}

bool RankingStore::Save(const std::string& path) {
  if (refuse_save_) return false;
  // The copy must succeed before the original is replaced; on failure the flags stay, so the next
  // Save tries again. Once it is made, both are cleared and later saves make no second copy. An
  // empty file counts as damaged but has nothing to keep.
  if (damaged_ && !original_.empty()) {
    const std::string aside = path + ".damaged-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    if (!platform::WriteFileAtomically(aside, Bytes(original_), 0600)) {
      platform::Trace("Ranking record: the damaged file cannot be kept aside; it is not replaced\n");
      return false;
    }
    platform::Trace("Ranking record: the damaged file is kept as %s\n", aside.c_str());
    original_.clear();
    damaged_ = false;
  }
  return platform::WriteFileAtomically(path, Bytes(Format(records_)), 0600);
}

void RankingStore::Close() {
  records_.clear();
  original_.clear();
  damaged_ = false;
  refuse_save_ = false;
}

// ParseLine's counterpart: song size 3, score 1200 and codes 1, 2, 3 give "3 1200 1 2 3 " followed
// by the query and a line end.
std::string RankingStore::Format(const std::vector<Record>& records) {
  std::string text = std::string(kMagic) + ' ' + std::to_string(kVersion) + '\n';
  for (const Record& r : records) {
    text += std::to_string(r.song_size) + ' ' + std::to_string(r.score) + ' ' + std::to_string(r.code1) + ' ' +
            std::to_string(r.code2) + ' ' + std::to_string(r.code3) + ' ' + r.query + '\n';
  }
  return text;
}

}  // namespace tam
