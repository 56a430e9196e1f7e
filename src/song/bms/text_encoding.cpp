#include "song/bms/text_encoding.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/utf8_text.h"

namespace tam::bms {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

using platform::IsStrictUtf8;

// The conversion descriptors of one thread, opened on first use and kept until the thread
// ends: opening one loads the encoding's module and closing the last one unloads it again,
// which costs far more than a conversion of a chart's texts.
class Converters {
 public:
  Converters() = default;
  ~Converters() {
    for (Slot& slot : slots_)
      if (slot.open) iconv_close(slot.cd);
  }
  Converters(const Converters&) = delete;
  Converters& operator=(const Converters&) = delete;

  // The descriptor from `from` to UTF-8 in its initial state; nullopt when iconv lacks it.
  std::optional<iconv_t> To8(const char* from) {
    for (Slot& slot : slots_) {
      if (!slot.from || std::strcmp(slot.from, from) != 0) continue;
      if (!slot.open) return std::nullopt;
      iconv(slot.cd, nullptr, nullptr, nullptr, nullptr);
      return slot.cd;
    }
    for (Slot& slot : slots_) {
      if (slot.from) continue;
      slot.from = from;
      slot.cd = iconv_open("UTF-8", from);
      slot.open = slot.cd != reinterpret_cast<iconv_t>(-1);
      if (!slot.open) return std::nullopt;
      return slot.cd;
    }
    return std::nullopt;  // more encodings than slots: never with the three this file names
  }

 private:
  struct Slot {
    const char* from = nullptr;
    iconv_t cd{};
    bool open = false;
  };
  std::array<Slot, 4> slots_{};
};

// Converts with iconv; each byte it cannot decode becomes U+FFFD. Counts those bytes.
std::string Convert(std::string_view text, const char* from, size_t* bad_bytes) {
  thread_local Converters converters;
  std::string out;
  const std::optional<iconv_t> opened = converters.To8(from);
  if (!opened) {
    if (bad_bytes) *bad_bytes = text.size();
    return std::string(text);
  }
  iconv_t cd = *opened;
  out.reserve(text.size() * 3 / 2 + 4);
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char buffer[1024];
  size_t bad = 0;
  while (in_left > 0) {
    char* o = buffer;
    size_t o_left = sizeof(buffer);
    const size_t r = iconv(cd, &in, &in_left, &o, &o_left);
    out.append(buffer, o - buffer);
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (a cut-off sequence at the end): skip one byte and mark it.
      out.append(kReplacement);
      ++in;
      --in_left;
      ++bad;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  if (bad_bytes) *bad_bytes = bad;
  return out;
}

// How Japanese a decoded text looks: kana count most, kanji some, half-width katakana (what
// Korean bytes become when read as Shift_JIS) count against.
long JapaneseScore(std::string_view utf8) {
  long score = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    uint32_t cp = *p;
    int len = 1;
    if (cp >= 0xF0) {
      len = 4;
    } else if (cp >= 0xE0) {
      len = 3;
    } else if (cp >= 0xC0) {
      len = 2;
    }
    if (end - p < len) break;
    if (len == 3) cp = ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    p += len;
    if (cp >= 0x3040 && cp <= 0x30FF) {
      score += 3;  // hiragana, katakana
    } else if (cp >= 0x4E00 && cp <= 0x9FFF) {
      score += 1;  // kanji
    } else if (cp >= 0xFF61 && cp <= 0xFF9F) {
      score -= 2;  // half-width katakana: what Korean bytes become in Shift_JIS
    }
  }
  return score;
}

// The Hangul syllables of a code page 949 text that lie in the common KS X 1001 set (both bytes
// 0xA1 or above); extended syllables are what Shift_JIS kana and kanji turn into.
long CommonHangulPairs(std::string_view text) {
  long count = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const auto trail = static_cast<unsigned char>(text[i + 1]);
    if (lead < 0x80) continue;
    if (lead >= 0xB0 && lead <= 0xC8 && trail >= 0xA1 && trail <= 0xFE) ++count;
    ++i;
  }
  return count;
}

}  // namespace

const char* EncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kAscii: return "ASCII";
    case TextEncoding::kUtf8: return "UTF-8";
    case TextEncoding::kShiftJis: return "SHIFT_JIS";
    case TextEncoding::kEucKr: return "EUC-KR";
    case TextEncoding::kLatin1: return "LATIN-1";
  }
  return "?";
}

TextEncoding DetectEncoding(std::string_view sample) {
  if (sample.starts_with("\xEF\xBB\xBF")) return TextEncoding::kUtf8;
  if (IsAscii(sample)) return TextEncoding::kAscii;
  if (IsStrictUtf8(sample)) return TextEncoding::kUtf8;
  size_t bad_jis = 0;
  size_t bad_kr = 0;
  const std::string as_jis = Convert(sample, "CP932", &bad_jis);
  Convert(sample, "CP949", &bad_kr);
  if (bad_jis != bad_kr) return bad_jis < bad_kr ? TextEncoding::kShiftJis : TextEncoding::kEucKr;
  // Both read (or both fail) equally well: Korean only on clear evidence of common Hangul.
  // A Japanese text read as code page 949 comes out as rare extended Hangul and hanja, so only
  // the common syllables count for Korean.
  const long japanese = JapaneseScore(as_jis);
  const long korean = 3 * CommonHangulPairs(sample);
  return korean > japanese ? TextEncoding::kEucKr : TextEncoding::kShiftJis;
}

TextEncoding DetectEncodingWithLatin1(std::string_view sample) {
  const TextEncoding encoding = DetectEncoding(sample);
  if (encoding == TextEncoding::kAscii || encoding == TextEncoding::kUtf8) return encoding;
  size_t bad = 0;
  if (encoding == TextEncoding::kShiftJis) {
    const std::string as_jis = Convert(sample, "CP932", &bad);
    return bad == 0 && JapaneseScore(as_jis) > 0 ? encoding : TextEncoding::kLatin1;
  }
  Convert(sample, "CP949", &bad);
  return bad == 0 && CommonHangulPairs(sample) > 0 ? encoding : TextEncoding::kLatin1;
}

std::string ToUtf8(std::string_view text, TextEncoding encoding) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  switch (encoding) {
    case TextEncoding::kAscii:
    case TextEncoding::kUtf8:
      if (IsStrictUtf8(text)) return std::string(text);
      return Convert(text, "UTF-8", nullptr);
    case TextEncoding::kShiftJis: return Convert(text, "CP932", nullptr);
    case TextEncoding::kEucKr: return Convert(text, "CP949", nullptr);
    case TextEncoding::kLatin1: return Convert(text, "CP1252", nullptr);
  }
  return std::string(text);
}

}  // namespace tam::bms
