#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tam::tools {

// One line of a text source split into words, with its 1-based line number. Comments start
// with '#' and run to the end of the line; blank lines are dropped.
struct SourceLine {
  int number = 0;
  std::vector<std::string> words;
};
std::vector<SourceLine> SplitSourceLines(std::string_view text);

// "key=value" split at the first '='; nullopt when the word has no '=' or an empty side.
struct KeyValue {
  std::string key;
  std::string value;
};
std::optional<KeyValue> SplitKeyValue(std::string_view word);

// Whole-word number parses: the entire text must be a number (no trailing characters).
std::optional<double> ParseNumber(std::string_view text);
std::optional<int> ParseInteger(std::string_view text);

// "file:line: message", the form every source error takes.
std::string SourceError(std::string_view file, int line, std::string_view message);

// Reads a text source whole; nullopt when it cannot be read.
std::optional<std::string> ReadTextFile(const std::string& path);

}  // namespace tam::tools
