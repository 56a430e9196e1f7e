/*
 * Writes, reads and checks the signed text of a ranking query. Building goes from the fields
 * through name fitting and number packing to a text that is signed together with the server's
 * name; parsing undoes those steps and accepts only what building could have written, while the
 * signature is checked in a separate call that the caller must make. Packing and unpacking must
 * keep the same field order, and signing and verifying share one message layout. The older decimal
 * form is only recognised, not read into fields. No state is kept between calls.
 */
#include "results/rank_query.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/utf8_text.h"

namespace tam {
namespace {

constexpr std::string_view kVersion = "t2";
constexpr std::string_view kOldVersion = "t1";
constexpr std::string_view kSignatureDomain = "tambala ranking query 2";
constexpr size_t kFieldCount = 6;
// Score 4, size 2, seven sums 14, percent 2, three codes 6, time 4 and nonce 16 bytes make 48.
constexpr size_t kNumberBytes = 48;
constexpr size_t kOldFieldCount = 10;
constexpr size_t kOldMaxTimeDigits = 12;
constexpr size_t kOldTagBytes = 32;

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Empty parts are kept, so n separators give n + 1 parts and a query with an empty title still has
// its six fields. The parts are views into `text`, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Characters of URL-safe base64 without padding for `bytes` bytes, and the most bytes that fit
// `chars` characters.
size_t EncodedLength(size_t bytes) { return (bytes * 4 + 2) / 3; }
// Rounds down where EncodedLength rounds up, so a text cut to this size fits again: 43 characters
// hold 32 bytes, and 32 bytes take (128 + 2) / 3 = 43 characters.
size_t BytesWithin(size_t chars) { return chars * 3 / 4; }

// One name as a query carries it: sound UTF-8 without control characters ('?' for each byte
// that is not part of a sound sequence and for each control character).
std::string CleanName(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The loop has no step of its own and relies on NextCodePoint to move pos forward.
  for (size_t pos = 0; pos < text.size();) {
    const size_t start = pos;
    const char32_t c = platform::NextCodePoint(text, pos);
    const std::string_view piece = text.substr(start, pos - start);
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    // Every '?' written here is itself clean text, so cleaning a second time changes nothing;
    // ParseRankQuery depends on that.
    if (control || !platform::IsStrictUtf8(piece)) out += '?';
    else out += piece;
  }
  return out;
}

// `text` cut to at most `max_bytes` bytes at a character boundary.
void CutName(std::string& text, size_t max_bytes) {
  if (text.size() <= max_bytes) return;
  text.resize(platform::CharacterCut(text, max_bytes));
}

// Appends numbers with the high byte first, whatever the machine's own byte order.
class NumberWriter {
 public:
  void U16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
    bytes_.push_back(static_cast<uint8_t>(v));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v >> 16));
    U16(static_cast<uint16_t>(v));
  }
  void Raw(std::span<const uint8_t> raw) { bytes_.insert(bytes_.end(), raw.begin(), raw.end()); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Reads back what NumberWriter wrote. It refers to the caller's array and does not check its
// position, so the reads must not add up to more than kNumberBytes.
class NumberReader {
 public:
  explicit NumberReader(const std::array<uint8_t, kNumberBytes>& bytes) : bytes_(bytes) {}
  uint16_t U16() {
    const uint16_t v = static_cast<uint16_t>((bytes_[at_] << 8) | bytes_[at_ + 1]);
    at_ += 2;
    return v;
  }
  uint32_t U32() {
    // Read in a statement of its own: the two operands of '|' may be evaluated in either order,
    // which could swap the halves.
    const uint32_t high = U16();
    return (high << 16) | U16();
  }
  template <size_t N>
  void Raw(std::array<uint8_t, N>& out) {
    for (size_t i = 0; i < N; ++i) out[i] = bytes_[at_ + i];
    at_ += N;
  }

 private:
  const std::array<uint8_t, kNumberBytes>& bytes_;
  size_t at_ = 0;
};

std::string EncodeNumbers(const RankQueryFields& f) {
  NumberWriter w;
  // A negative score travels as its two's complement bits, -1 as FFFFFFFF, and DecodeNumbers casts
  // it back.
  w.U32(static_cast<uint32_t>(f.score));
  w.U16(f.song_size);
  for (uint16_t sum : f.chart_sums) w.U16(sum);
  w.U16(f.percent);
  for (uint16_t code : f.song_codes) w.U16(code);
  // Drops the upper 32 bits; BuildRankQuery has already refused a time that needs them.
  w.U32(static_cast<uint32_t>(f.time));
  w.Raw(f.nonce);
  return platform::Base64UrlEncode(w.Bytes());
}

// Must read in exactly the order EncodeNumbers writes. On false, `f` is left as it was.
bool DecodeNumbers(std::string_view text, RankQueryFields& f) {
  const auto bytes = platform::Base64UrlDecodeFixed<kNumberBytes>(text);
  if (!bytes) return false;
  NumberReader r(*bytes);
  f.score = static_cast<int32_t>(r.U32());
  f.song_size = r.U16();
  for (uint16_t& sum : f.chart_sums) sum = r.U16();
  f.percent = r.U16();
  for (uint16_t& code : f.song_codes) code = r.U16();
  f.time = r.U32();
  r.Raw(f.nonce);
  return true;
}

// The zero bytes fix where the server's name ends; without them the name "a" before "bt2" would
// give the same message as "ab" before "t2". They are appended as characters because a "\0"
// literal would add nothing.
std::string SignedMessage(std::string_view server_name, std::string_view signed_text) {
  std::string message(kSignatureDomain);
  message += '\0';
  message += server_name;
  message += '\0';
  message += signed_text;
  return message;
}

// The old form's readers: decimals in their one written form.
std::optional<uint64_t> ReadUnsigned(std::string_view text, uint64_t max, size_t max_digits) {
  if (text.empty() || text.size() > max_digits) return std::nullopt;
  // One spelling for each number: "0" passes, "07" does not.
  if (text.size() > 1 && text[0] == '0') return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  uint64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  if (value > max) return std::nullopt;
  return value;
}

bool IsU16(std::string_view text) { return ReadUnsigned(text, 65535, 5).has_value(); }

bool IsScore(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  // The negative side reaches one further, as in a signed 32-bit number: "-2147483648" passes,
  // "2147483648" does not.
  const auto magnitude = ReadUnsigned(text, negative ? 2147483648ull : 2147483647ull, 10);
  return magnitude && !(negative && *magnitude == 0);  // no "-0"
}

bool IsU16List(std::string_view text, size_t count) {
  const auto parts = Split(text, '-');
  if (parts.size() != count) return false;
  for (std::string_view part : parts)
    if (!IsU16(part)) return false;
  return true;
}

bool IsBase64Of(std::string_view text, size_t bytes) {
  const auto decoded = platform::Base64UrlDecode(text);
  return decoded && decoded->size() == bytes;
}

}  // namespace

// Leaving out '.' keeps an ID from adding a field to the query.
bool IsValidRankId(std::string_view id) {
  if (id.empty() || id.size() > kRankIdMaxLength) return false;
  for (char c : id) {
    if (!IsAsciiAlnum(c)) return false;
  }
  return true;
}

void FitRankNames(std::string& title, std::string& artist) {
  // Cleaning comes before measuring, because a replaced sequence can change the length.
  title = CleanName(title);
  artist = CleanName(artist);
  const size_t title_chars = EncodedLength(title.size());
  const size_t artist_chars = EncodedLength(artist.size());
  if (title_chars + artist_chars <= kRankNamesMaxChars) return;
  // The halves are 22 and 21 characters. A title of 10 bytes takes 14, so a 40-byte artist gets
  // the other 29 and is cut to at most 21 bytes. With 30 and 20 bytes both exceed their halves and
  // are cut to at most 16 and 15.
  const size_t title_half = (kRankNamesMaxChars + 1) / 2;  // the title's half is the larger
  const size_t artist_half = kRankNamesMaxChars - title_half;
  if (title_chars <= title_half) {
    CutName(artist, BytesWithin(kRankNamesMaxChars - title_chars));
  } else if (artist_chars <= artist_half) {
    CutName(title, BytesWithin(kRankNamesMaxChars - artist_chars));
  } else {
    CutName(title, BytesWithin(title_half));
    CutName(artist, BytesWithin(artist_half));
  }
}

std::optional<std::string> BuildRankQuery(const RankQueryFields& fields, std::string_view server_name,
                                          const platform::RankSecretKey& secret_key) {
  if (!IsValidRankId(fields.id)) return std::nullopt;
  if (fields.time < 0 || fields.time > int64_t{UINT32_MAX}) return std::nullopt;
  std::string title = fields.title, artist = fields.artist;
  FitRankNames(title, artist);
  std::string text;
  text.reserve(kRankQueryMaxLength);
  text += kVersion;
  text += '.';
  text += fields.id;
  text += '.';
  text += EncodeNumbers(fields);
  text += '.';
  text += platform::Base64UrlEncode(Bytes(title));
  text += '.';
  text += platform::Base64UrlEncode(Bytes(artist));
  // Signs everything written so far, so each field has to be in the text before this point.
  const auto signature = platform::SignRankMessage(secret_key, SignedMessage(server_name, text));
  text += '.';
  text += platform::Base64UrlEncode(signature);
  // The longest parts are 2 + 32 + 64 + 43 + 86 characters and five dots, 232 in all.
  if (text.size() > kRankQueryMaxLength) return std::nullopt;  // cannot happen with valid fields
  return text;
}

// Takes the fields by value, so the caller's time and nonce stay as they were. Both are set before
// signing and are therefore covered by the signature.
std::optional<std::string> BuildRankQueryNow(RankQueryFields fields, std::string_view server_name,
                                             const platform::RankSecretKey& secret_key) {
  fields.time = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  fields.nonce = platform::RandomRankNonce();
  return BuildRankQuery(fields, server_name, secret_key);
}

std::optional<ParsedRankQuery> ParseRankQuery(std::string_view text) {
  if (text.size() > kRankQueryMaxLength) return std::nullopt;
  const auto parts = Split(text, '.');
  if (parts.size() != kFieldCount || parts[0] != kVersion || !IsValidRankId(parts[1])) return std::nullopt;
  ParsedRankQuery query;
  RankQueryFields& f = query.fields;
  f.id = std::string(parts[1]);
  if (!DecodeNumbers(parts[2], f)) return std::nullopt;
  const auto title = platform::Base64UrlDecode(parts[3]);
  const auto artist = platform::Base64UrlDecode(parts[4]);
  const auto signature = platform::Base64UrlDecodeFixed<platform::kRankSignatureBytes>(parts[5]);
  if (!title || !artist || !signature) return std::nullopt;
  f.title.assign(title->begin(), title->end());
  f.artist.assign(artist->begin(), artist->end());
  // Names fitted once come through a second fitting unchanged, so a difference means that
  // BuildRankQuery would not have written them this way.
  std::string fitted_title = f.title, fitted_artist = f.artist;
  FitRankNames(fitted_title, fitted_artist);
  if (fitted_title != f.title || fitted_artist != f.artist) return std::nullopt;
  query.signature = *signature;
  // Cut from the received text rather than rebuilt from the fields, so verification sees the very
  // bytes that were sent.
  query.signed_text = std::string(text.substr(0, text.rfind('.')));
  return query;
}

// The server's name is compared byte for byte through the signature, so it must be spelled as it
// was when signing, in lower case and with the same port.
bool VerifyRankQuery(const ParsedRankQuery& query, std::string_view server_name,
                     const platform::RankPublicKey& public_key) {
  return platform::RankSignatureMatches(public_key, SignedMessage(server_name, query.signed_text),
                                        query.signature);
}

bool IsOldRankQuery(std::string_view text) {
  if (text.size() > kRankQueryMaxLength) return false;
  const auto parts = Split(text, '.');
  // The count is tested first, which makes the indexed parts below exist. A time of 0 passes,
  // since the optional is tested for having a value.
  return parts.size() == kOldFieldCount && parts[0] == kOldVersion && IsValidRankId(parts[1]) &&
         IsScore(parts[2]) && IsU16(parts[3]) && IsU16List(parts[4], 7) && IsU16(parts[5]) &&
         IsU16List(parts[6], 3) && ReadUnsigned(parts[7], 999999999999ull, kOldMaxTimeDigits) &&
         IsBase64Of(parts[8], platform::kRankNonceBytes) && IsBase64Of(parts[9], kOldTagBytes);
}

std::string RankSongCode(const RankQueryFields& fields) {
  std::string code;
  code.reserve(44);
  // Four digits and the terminating zero. The padding keeps every value at a fixed place: 255
  // becomes "00ff", and eleven values make 44 characters.
  char hex[5];
  auto add = [&](uint16_t value) {
    std::snprintf(hex, sizeof hex, "%04x", value);
    code += hex;
  };
  for (uint16_t value : fields.song_codes) add(value);
  add(fields.song_size);
  for (uint16_t value : fields.chart_sums) add(value);
  return code;
}

// Upper-case digits are refused, so a chart's code has a single spelling and can be compared as
// plain text.
bool IsValidRankSongCode(std::string_view code) {
  if (code.size() != 44) return false;
  for (char c : code) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace tam
