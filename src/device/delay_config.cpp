/*
 * Turns a small text file into a bounded count, falling back to 1 on any doubt.
 */
#include "device/delay_config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tam {

int ReadDelayCount(const std::string& path) {
  constexpr int kDefault = 1;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return kDefault;
  char text[32] = {};
  const size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  text[n] = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text) return kDefault;
  while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
  // "5" and a newline give 5; "5x" and "11" give the default.
  if (*end != 0 || value < 0 || value > 10) return kDefault;
  return static_cast<int>(value);
}

}  // namespace tam
