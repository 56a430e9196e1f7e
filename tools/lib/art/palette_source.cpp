/*
 * Turns palette text into a table of 256 colours, names and roles, or into an error message.
 * Parsing goes line by line: the comment is cut off, the rest is split into five words, and these
 * are checked before anything is stored. The first bad line ends the parse, and gaps in the table
 * are looked for only after the last line. Results own their strings, so they do not depend on the
 * input text.
 */
#include "art/palette_source.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

namespace tam::tools::art {
namespace {

// Strips "\r" too, because the file is read in binary mode and may have Windows line endings.
std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

std::vector<std::string_view> SplitWords(std::string_view s) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

// A whole word as an integer in [0, limit], or nullopt.
std::optional<int> ParseNumber(std::string_view word, int limit) {
  int value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The end check rejects trailing characters, so "12x" fails although from_chars reads 12 from
  // it. A number too large for int fails through ec.
  if (ec != std::errc() || end != word.data() + word.size() || value < 0 || value > limit) {
    return std::nullopt;
  }
  return value;
}

PaletteSourceResult Fail(int line, const std::string& message) {
  return {std::nullopt, "line " + std::to_string(line) + ": " + message};
}

}  // namespace

// Linear search that gives the lowest matching index; the cast fits because there are 256 entries.
std::optional<uint8_t> PaletteSource::Find(std::string_view name) const {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<uint8_t>(i);
  }
  return std::nullopt;
}

IndexSet PaletteSource::KeyIndexes() const {
  IndexSet keys;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].starts_with("key_")) keys.set(i);
  }
  return keys;
}

PaletteSourceResult ParsePaletteSource(std::string_view text) {
  PaletteSource source;
  std::bitset<256> seen;
  int line_number = 0;
  size_t pos = 0;
  // The last line needs no newline: end then becomes text.size(), and pos moves one past it to
  // stop the loop.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_number;

    std::string_view role;
    // The comment is cut before the words are counted, so a role may hold spaces, but a name
    // cannot contain '#'.
    if (const auto hash = line.find('#'); hash != std::string_view::npos) {
      role = Trim(line.substr(hash + 1));
      line = line.substr(0, hash);
    }
    line = Trim(line);
    if (line.empty()) continue;

    const auto words = SplitWords(line);
    if (words.size() != 5) return Fail(line_number, "expected \"index red green blue name\"");
    const auto index = ParseNumber(words[0], 255);
    if (!index) return Fail(line_number, "index must be 0..255");
    std::optional<int> rgb[3];
    for (int c = 0; c < 3; ++c) {
      rgb[c] = ParseNumber(words[1 + c], 255);
      if (!rgb[c]) return Fail(line_number, "colour components must be 0..255");
    }
    if (seen.test(static_cast<size_t>(*index))) {
      return Fail(line_number, "index " + std::to_string(*index) + " appears twice");
    }
    const std::string name(words[4]);
    // Entries not yet filled have empty names and a split word is never empty, so they cannot
    // match here.
    if (source.Find(name)) return Fail(line_number, "name " + name + " appears twice");

    seen.set(static_cast<size_t>(*index));
    auto& entry = source.colours[static_cast<size_t>(*index)];
    entry.red = static_cast<uint8_t>(*rgb[0]);
    entry.green = static_cast<uint8_t>(*rgb[1]);
    entry.blue = static_cast<uint8_t>(*rgb[2]);
    entry.flags = 0;
    source.names[static_cast<size_t>(*index)] = name;
    source.roles[static_cast<size_t>(*index)] = std::string(role);
  }
  // Duplicates were refused above, so a full set means exactly one line per index. Otherwise the
  // lowest missing index is reported.
  if (!seen.all()) {
    for (size_t i = 0; i < 256; ++i) {
      if (!seen.test(i)) return {std::nullopt, "index " + std::to_string(i) + " is missing"};
    }
  }
  return {std::move(source), {}};
}

PaletteSourceResult LoadPaletteSource(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {std::nullopt, "cannot read " + path};
  std::ostringstream text;
  text << in.rdbuf();
  // The temporary string lives until the call returns, which is long enough for the views the
  // parser takes into it.
  auto result = ParsePaletteSource(text.str());
  if (!result.source) result.error = path + ": " + result.error;
  return result;
}

}  // namespace tam::tools::art
