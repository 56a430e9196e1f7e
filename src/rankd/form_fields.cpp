/*
 * Decodes a form-encoded body into a map of names and values, giving up on the whole body at the
 * first broken escape or repeated name.
 */
#include "rankd/form_fields.h"

namespace tam::rankd {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::map<std::string, std::string>> ParseFormFields(std::string_view body) {
  std::map<std::string, std::string> fields;
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view pair = body.substr(start, end - start);
    start = end + 1;
    if (pair.empty()) continue;
    std::string decoded[2];
    int part = 0;
    for (size_t i = 0; i < pair.size(); ++i) {
      const char c = pair[i];
      // Only the first '=' splits: "a=b=c" gives "a" the value "b=c", and a pair without one gets
      // an empty value.
      if (c == '=' && part == 0) {
        part = 1;
      } else if (c == '+') {
        decoded[part] += ' ';
      } else if (c == '%') {
        if (i + 2 >= pair.size()) return std::nullopt;
        const int hi = HexValue(pair[i + 1]), lo = HexValue(pair[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        decoded[part] += static_cast<char>(hi * 16 + lo);
        i += 2;
      } else {
        decoded[part] += c;
      }
    }
    // Names are compared after decoding, so "a=1&%61=2" counts as a repeat and fails.
    if (!fields.emplace(decoded[0], decoded[1]).second) return std::nullopt;
  }
  return fields;
}

}  // namespace tam::rankd
