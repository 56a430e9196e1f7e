/*
 * Small helpers for line-based text sources: splitting text into numbered words, splitting and
 * parsing those words, and formatting errors. The parsers report bad input as nullopt and leave
 * the message to the caller, who knows the key and line.
 */
#include "common/text_lines.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/byte_io.h"

namespace tam::tools {

std::vector<SourceLine> SplitSourceLines(std::string_view text) {
  std::vector<SourceLine> lines;
  int number = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Counted before empty lines are dropped, so numbers match the source.
    ++number;
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    SourceLine parsed{number, {}};
    size_t i = 0;
    // A carriage return counts as a blank, so CRLF line ends leave nothing on the last word.
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
      size_t word_start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
      // After trailing blanks there is no word left, and this test keeps an empty one out.
      if (i > word_start) parsed.words.emplace_back(line.substr(word_start, i - word_start));
    }
    if (!parsed.words.empty()) lines.push_back(std::move(parsed));
    if (end == text.size()) break;
    start = end + 1;
  }
  return lines;
}

std::optional<KeyValue> SplitKeyValue(std::string_view word) {
  const size_t eq = word.find('=');
  // Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c".
  if (eq == std::string_view::npos || eq == 0 || eq + 1 == word.size()) return std::nullopt;
  return KeyValue{std::string(word.substr(0, eq)), std::string(word.substr(eq + 1))};
}

std::optional<double> ParseNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // The tools run in the C locale, so strtod reads "." as the decimal point.
  std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  // strtod also accepts "inf" and "nan". They are refused because NaN fails every comparison and
  // would slip through callers' range checks.
  if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int> ParseInteger(std::string_view text) {
  int value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars does not accept a leading plus sign, so it is skipped here.
  if (first != last && *first == '+') ++first;
  auto [ptr, ec] = std::from_chars(first, last, value);
  // A value too large for int sets ec and is refused, not cut down.
  if (ec != std::errc() || ptr != last || first == last) return std::nullopt;
  return value;
}

std::string SourceError(std::string_view file, int line, std::string_view message) {
  return std::string(file) + ":" + std::to_string(line) + ": " + std::string(message);
}

std::optional<std::string> ReadTextFile(const std::string& path) {
  auto bytes = platform::ReadWholeFile(path, size_t{16} << 20);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace tam::tools
