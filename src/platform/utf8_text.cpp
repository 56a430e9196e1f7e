/*
 * Cuts text to a byte limit by stepping back over UTF-8 continuation bytes.
 */
#include "platform/utf8_text.h"

#include <cstdint>

namespace tam::platform {

std::string FitToField(std::string_view text, size_t max_bytes) {
  text = text.substr(0, text.find('\0'));
  if (text.size() <= max_bytes) return std::string(text);
  // text[end] exists here, because the size exceeds max_bytes.
  size_t end = max_bytes;
  while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

}  // namespace tam::platform
