// Feeds arbitrary text to the settings file reader. Besides the sanitizers' checks it aborts when
// the values it keeps break the store's promises (valid names, each once, values within their
// limit) or when our own writer's text of them does not read back the same without a damaged
// line.
#include <strings.h>

#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "platform/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tam::fuzz::Require;
  using tam::platform::RegistryKey;
  using tam::platform::ValueType;
  int skipped = -1;
  const auto values = tam::platform::ParseSettingsFile({reinterpret_cast<const char*>(data), size}, &skipped);
  Require(skipped >= 0);
  for (size_t i = 0; i < values.size(); ++i) {
    const RegistryKey::Value& v = values[i];
    Require(!v.name.empty() && v.name.size() <= 255 && v.name[0] != '#');
    for (char c : v.name) Require(c > ' ' && c <= '~');
    Require(v.type == ValueType::kDword || v.type == ValueType::kString || v.type == ValueType::kProtected);
    Require(v.bytes.size() <= RegistryKey::kMaxValueBytes);
    if (v.type == ValueType::kDword) Require(v.bytes.empty());
    for (size_t j = 0; j < i; ++j) Require(strcasecmp(values[j].name.c_str(), v.name.c_str()) != 0);
  }
  const std::string text = tam::platform::FormatSettingsFile(values);
  int skipped_again = -1;
  const auto again = tam::platform::ParseSettingsFile(text, &skipped_again);
  Require(skipped_again == 0 && again.size() == values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    Require(again[i].name == values[i].name && again[i].type == values[i].type &&
            again[i].number == values[i].number && again[i].bytes == values[i].bytes);
  }
  return 0;
}
