/*
 * Decodes, checks, counts and cuts UTF-8 text held as bytes; positions and limits are byte
 * offsets. NextCodePoint is the step that counting, character cuts and the backward search share,
 * and JoinsPrevious tells them whether a code point opens a new character. IsStrictUtf8 decodes by
 * itself because it must reject bad input, where NextCodePoint substitutes and goes on. Nothing is
 * kept between calls.
 */
#include "platform/utf8_text.h"

#include <cstdint>

namespace tam::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::string FitToField(std::string_view text, size_t max_bytes) {
  text = text.substr(0, text.find('\0'));
  if (text.size() <= max_bytes) return std::string(text);
  // text[end] is the first byte dropped, and it exists because the text is longer than the limit.
  // For bytes 61 C3 A9 and a limit of 2, A9 is a continuation, so end moves back to 1 and only "a"
  // stays.
  size_t end = max_bytes;
  while (end > 0 && IsContinuation(static_cast<uint8_t>(text[end]))) --end;
  return std::string(text.substr(0, end));
}

bool IsStrictUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    int extra;
    uint32_t cp;
    if (c < 0x80) {
      ++p;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      // C0 and C1 are left out of the lead bytes because they could only begin overlong forms;
      // from C2 on, a two-byte value is at least 0x80 and needs no range check later.
      extra = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, cp = c & 0x07;
    } else {
      return false;
    }
    // The lead byte and its `extra` followers must all fit before p[i] is read.
    if (end - p <= extra) return false;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Catches what the lead byte alone cannot: E0 80 80 has the right shape but decodes to 0,
    // below 0x800.
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))) {
      return false;
    }
    p += extra + 1;
  }
  return true;
}

size_t CharacterCut(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text.size();
  size_t end = max_bytes;
  while (end > 0 && IsContinuation(static_cast<uint8_t>(text[end]))) --end;
  // A joining mark right after the cut belongs to the character before it: cut before that.
  size_t pos = end;
  // For "ae" followed by U+0301 (bytes 61 65 CC 81) and a limit of 3, end first drops to 2; the
  // accent found there joins the "e", so the cut moves to 1.
  if (end > 0 && JoinsPrevious(NextCodePoint(text, pos))) end = PreviousCharacterStart(text, end);
  return end;
}

// `pos` must be below text.size(), since the lead byte is read unchecked.
char32_t NextCodePoint(std::string_view text, size_t& pos) {
  const auto lead = static_cast<uint8_t>(text[pos]);
  size_t length = 1;
  char32_t c = lead;
  if (lead >= 0xF0 && lead < 0xF5) length = 4, c = lead & 0x07;
  else if (lead >= 0xE0) length = 3, c = lead & 0x0F;
  else if (lead >= 0xC2 && lead < 0xE0) length = 2, c = lead & 0x1F;
  else if (lead >= 0x80) {
    ++pos;
    return kReplacement;
  }
  if (length > 1) {
    // Leads from F5 up took the three-byte branch above and are turned away here.
    if (lead >= 0xF5 || pos + length > text.size()) {
      ++pos;
      return kReplacement;
    }
    for (size_t i = 1; i < length; ++i) {
      const auto b = static_cast<uint8_t>(text[pos + i]);
      if (!IsContinuation(b)) {
        // Only the lead is skipped, so the byte that broke the sequence is read again: E3 41 42
        // gives U+FFFD, "A", "B".
        ++pos;
        return kReplacement;
      }
      c = (c << 6) | (b & 0x3F);
    }
  }
  pos += length;
  return c;
}

bool JoinsPrevious(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0x3099 || c == 0x309A ||
         (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) || c == 0x200D;
}

size_t CountCharacters(std::string_view text) {
  size_t count = 0;
  // A joining mark at the very start has nothing to join and counts as a character. The decoding
  // stands first in the condition because it must run each time to move pos.
  for (size_t pos = 0; pos < text.size();)
    if (!JoinsPrevious(NextCodePoint(text, pos)) || count == 0) ++count;
  return count;
}

size_t PreviousCharacterStart(std::string_view text, size_t end) {
  // Walk forward: a character starts at every code point that does not join the one before.
  size_t start = 0;
  for (size_t pos = 0; pos < end;) {
    const size_t here = pos;
    // The start stays put on joining marks, so it ends at the last character opened before `end`.
    if (!JoinsPrevious(NextCodePoint(text, pos)) || here == 0) start = here;
  }
  return start;
}

}  // namespace tam::platform
