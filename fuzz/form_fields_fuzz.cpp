// Feeds arbitrary bytes, as the body of a registration, to the ranking server's form reader.
// Besides the sanitizers' checks it aborts when the fields it reads, written back with every
// byte escaped, do not read back the same.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "rankd/form_fields.h"

namespace {
std::string Escaped(const std::string& text) {
  std::string out;
  char hex[4];
  for (unsigned char c : text) {
    std::snprintf(hex, sizeof hex, "%%%02X", c);
    out += hex;
  }
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tam::fuzz::Require;
  const auto fields =
      tam::rankd::ParseFormFields(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!fields) return 0;
  std::string body;
  for (const auto& [name, value] : *fields) {
    if (!body.empty()) body += '&';
    body += Escaped(name) + "=" + Escaped(value);
  }
  const auto again = tam::rankd::ParseFormFields(body);
  // A field without a name reads back only when it has a value or other fields keep it apart.
  Require(again.has_value());
  for (const auto& [name, value] : *fields) {
    if (name.empty() && value.empty()) continue;
    Require(again->count(name) == 1 && again->at(name) == value);
  }
  return 0;
}
