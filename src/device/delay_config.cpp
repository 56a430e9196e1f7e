#include "device/delay_config.h"

#include <cstdlib>
#include <string>

#include "platform/byte_io.h"

namespace tam {

int ReadDelayCount(const std::string& path) {
  constexpr int kDefault = 1;
  constexpr size_t kMaxBytes = 31;  // one number and its line end; more is not a delay count
  bool cut = false;
  const auto bytes = platform::ReadFileHead(path, kMaxBytes, cut);
  if (!bytes) return kDefault;
  const std::string text(bytes->begin(), bytes->end());
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str()) return kDefault;
  while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
  if (*end != 0 || value < 0 || value > 10) return kDefault;
  return static_cast<int>(value);
}

}  // namespace tam
