/*
 * Turns script text into key bytes with due times. ParsePadScript cuts the comment off each line
 * and reads the time, then ReadEvent goes on in the same word stream, so the order of the reads is
 * the grammar. An empty reason string means success. Parsing stops at the first bad line, with the
 * events before it left in the vector, unsorted.
 */
#include "device/pad_script.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "device/pad_keys.h"

namespace tam {
namespace {

// The whole word must be a number in lo..hi; on failure *out keeps its value, which lets callers
// preset a default. Base 0 takes prefixes: "0x1F" is 31 and "010" is 8, while "12ab" is refused
// because the parse stops at 'a'.
bool ReadNumber(std::istringstream& in, long lo, long hi, long* out) {
  std::string word;
  if (!(in >> word)) return false;
  char* end = nullptr;
  const long n = std::strtol(word.c_str(), &end, 0);
  if (!end || *end != 0 || n < lo || n > hi) return false;
  *out = n;
  return true;
}

// The key byte of one event line after its time; false when it cannot be read.
bool ReadEvent(std::istringstream& in, uint8_t* byte, std::string* why) {
  std::string what;
  in >> what;
  long key = 0, velocity = 15;
  if (what == "down" || what == "up") {
    // The comma operator stores the reason first and then returns false.
    if (!ReadNumber(in, 0, 11, &key)) return *why = "a key 0..11 after '" + what + "'", false;
    // A release is a key byte with velocity 0. Skipping blanks before the end test makes "down 3"
    // with trailing spaces keep the default of 15 instead of failing on a missing velocity.
    if (what == "up") velocity = 0;
    else if (!(in >> std::ws).eof() && !ReadNumber(in, 1, 15, &velocity)) return *why = "a velocity 1..15", false;
    *byte = PadKeyByte(static_cast<int>(key), static_cast<int>(velocity));
  } else if (what == "shift" || what == "unshift") {
    *byte = PadKeyByte(kPadFunctionKey, what == "shift" ? kPadStartShift : kPadEndShift);
  } else if (what == "fn") {
    std::string name;
    in >> name;
    static const std::pair<const char*, int> kNames[] = {{"escape", kPadEscape}, {"enter", kPadEnter},
                                                         {"left", kPadLeft},     {"down", kPadDown},
                                                         {"up", kPadUp},         {"right", kPadRight}};
    const auto* found = std::find_if(std::begin(kNames), std::end(kNames), [&](const auto& p) { return name == p.first; });
    if (found == std::end(kNames)) return *why = "fn takes escape, enter, left, down, up or right", false;
    *byte = PadKeyByte(kPadFunctionKey, found->second);
  } else if (what == "special") {
    *byte = PadKeyByte(kPadSpecialKey, 15);
  } else if (what == "byte") {
    long n = 0;
    if (!ReadNumber(in, 0, 255, &n)) return *why = "a byte 0..255", false;
    *byte = static_cast<uint8_t>(n);
  } else {
    return *why = "unknown event '" + what + "'", false;
  }
  // A leftover word fails the line: "up 3 9" gives "unexpected '9'", as a release takes no
  // velocity.
  std::string rest;
  if (in >> rest) return *why = "unexpected '" + rest + "'", false;
  return true;
}

}  // namespace

bool ParsePadScript(std::string_view text, std::vector<PadScriptEvent>& events, std::string* error) {
  events.clear();
  std::istringstream lines{std::string(text)};
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    // Cutting before the words are read makes a line with only a comment count as blank; it is
    // skipped, but it still counts in the line number of a message.
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream in(line);
    std::string word;
    if (!(in >> word)) continue;
    PadScriptEvent e;
    long ms = 0;
    std::string why;
    if (word != "at" || !ReadNumber(in, 0, 1L << 40, &ms)) why = "a line starts with 'at MILLISECONDS'";
    else if (ReadEvent(in, &e.byte, &why)) why.clear();
    if (!why.empty()) {
      if (error) *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    e.at_ms = ms;
    events.push_back(e);
  }
  // The simulated keyboard looks only at the front of its queue, so a late event standing before
  // an early one would hold it back.
  std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.at_ms < b.at_ms; });
  return true;
}

}  // namespace tam
