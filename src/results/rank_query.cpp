/*
 * Turns the facts of a play into one tagged line of ten fields joined by dots, and reads such a
 * line back strictly. BuildRankQueryNow derives the key, stamps time and nonce and hands over to
 * BuildRankQuery, which formats the first nine fields and appends the tag made over them.
 * ParseRankQuery checks only the form and keeps the covered text; a caller that needs proof passes
 * the result to VerifyRankQuery with the key. The functions keep no state between calls.
 */
#include "results/rank_query.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <vector>

namespace tam {
namespace {

constexpr std::string_view kVersion = "t1";
constexpr size_t kFieldCount = 10;
constexpr size_t kMaxTimeDigits = 12;

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Gives one part more than there are separators, empty parts included: "a..b" yields "a", "" and
// "b". The parts are views into `text` and must not outlive it.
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

// An unsigned decimal in its one written form ("0" or no leading zero), at most `max`.
std::optional<uint64_t> ReadUnsigned(std::string_view text, uint64_t max, size_t max_digits) {
  if (text.empty() || text.size() > max_digits) return std::nullopt;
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

std::optional<uint16_t> ReadU16(std::string_view text) {
  const auto value = ReadUnsigned(text, 65535, 5);
  if (!value) return std::nullopt;
  return static_cast<uint16_t>(*value);
}

std::optional<int32_t> ReadScore(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  // The lowest int32_t, -2147483648, has a magnitude one above the highest value, so the limit
  // depends on the sign. The negation below is done in 64 bits so that this magnitude still fits.
  const auto magnitude = ReadUnsigned(text, negative ? 2147483648ull : 2147483647ull, 10);
  if (!magnitude || (negative && *magnitude == 0)) return std::nullopt;  // no "-0"
  return static_cast<int32_t>(negative ? -static_cast<int64_t>(*magnitude)
                                       : static_cast<int64_t>(*magnitude));
}

template <size_t N>
std::optional<std::array<uint16_t, N>> ReadU16List(std::string_view text) {
  // The values are unsigned, so '-' can only be a separator here; "1--2" leaves an empty part,
  // which ReadU16 refuses.
  const auto parts = Split(text, '-');
  if (parts.size() != N) return std::nullopt;
  std::array<uint16_t, N> values{};
  for (size_t i = 0; i < N; ++i) {
    const auto value = ReadU16(parts[i]);
    if (!value) return std::nullopt;
    values[i] = *value;
  }
  return values;
}

template <size_t N>
void AppendList(std::string& out, const std::array<uint16_t, N>& values) {
  for (size_t i = 0; i < N; ++i) {
    if (i != 0) out += '-';
    out += std::to_string(values[i]);
  }
}

// Writes everything the tag covers, in the order ParseRankQuery indexes its parts. A change of
// order or format here changes the tag too, so queries made before would no longer parse or match.
std::string SignedText(const RankQueryFields& fields) {
  std::string text;
  text.reserve(kRankQueryMaxLength);
  text += kVersion;
  text += '.';
  text += fields.id;
  text += '.';
  text += std::to_string(fields.score);
  text += '.';
  text += std::to_string(fields.song_size);
  text += '.';
  AppendList(text, fields.chart_sums);
  text += '.';
  text += std::to_string(fields.percent);
  text += '.';
  AppendList(text, fields.song_codes);
  text += '.';
  text += std::to_string(fields.time);
  text += '.';
  text += platform::Base64UrlEncode(fields.nonce);
  return text;
}

}  // namespace

bool IsValidRankId(std::string_view id) {
  if (id.empty() || id.size() > kRankIdMaxLength) return false;
  for (char c : id) {
    if (!IsAsciiAlnum(c)) return false;
  }
  return true;
}

std::optional<std::string> BuildRankQuery(const RankQueryFields& fields,
                                          const platform::RankKey& key) {
  if (!IsValidRankId(fields.id)) return std::nullopt;
  if (fields.time < 0 || std::to_string(fields.time).size() > kMaxTimeDigits) return std::nullopt;
  std::string text = SignedText(fields);
  // The tag is taken before the next '.' is appended, so it covers the text without that dot.
  // ParseRankQuery cuts at the same place.
  const auto tag = platform::RankTag(key, text);
  text += '.';
  text += platform::Base64UrlEncode(tag);
  if (text.size() > kRankQueryMaxLength) return std::nullopt;  // cannot happen with valid fields
  return text;
}

std::optional<std::string> BuildRankQueryNow(RankQueryFields fields, std::string_view password) {
  // Checked here as well as in BuildRankQuery, so that a bad ID does not cost a slow key
  // derivation.
  if (!IsValidRankId(fields.id)) return std::nullopt;
  const auto key = platform::DeriveRankKey(fields.id, password);
  if (!key) return std::nullopt;
  // Time and nonce set by the caller are overwritten; `fields` is a copy, so the caller's own
  // stays unchanged.
  fields.time = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  fields.nonce = platform::RandomRankNonce();
  return BuildRankQuery(fields, *key);
}

std::optional<ParsedRankQuery> ParseRankQuery(std::string_view text) {
  // Limiting the length first also bounds how many parts Split can make.
  if (text.size() > kRankQueryMaxLength) return std::nullopt;
  const auto parts = Split(text, '.');
  if (parts.size() != kFieldCount || parts[0] != kVersion) return std::nullopt;
  ParsedRankQuery query;
  RankQueryFields& f = query.fields;
  if (!IsValidRankId(parts[1])) return std::nullopt;
  f.id = std::string(parts[1]);
  const auto score = ReadScore(parts[2]);
  const auto song_size = ReadU16(parts[3]);
  const auto sums = ReadU16List<7>(parts[4]);
  const auto percent = ReadU16(parts[5]);
  const auto codes = ReadU16List<3>(parts[6]);
  const auto time = ReadUnsigned(parts[7], 999999999999ull, kMaxTimeDigits);
  const auto nonce = platform::Base64UrlDecode(parts[8]);
  const auto tag = platform::Base64UrlDecode(parts[9]);
  if (!score || !song_size || !sums || !percent || !codes || !time || !nonce || !tag) {
    return std::nullopt;
  }
  // The copies below write into fixed arrays, so the decoded sizes must match exactly before they
  // run.
  if (nonce->size() != f.nonce.size() || tag->size() != query.tag.size()) return std::nullopt;
  f.score = *score;
  f.song_size = *song_size;
  f.chart_sums = *sums;
  f.percent = *percent;
  f.song_codes = *codes;
  f.time = static_cast<int64_t>(*time);
  std::copy(nonce->begin(), nonce->end(), f.nonce.begin());
  std::copy(tag->begin(), tag->end(), query.tag.begin());
  // The tag is the last field, so cutting at the last '.' leaves the covered text. It is kept as
  // received, and the check needs no reformatting of the fields.
  query.signed_text = std::string(text.substr(0, text.rfind('.')));
  return query;
}

bool VerifyRankQuery(const ParsedRankQuery& query, const platform::RankKey& key) {
  return platform::RankTagMatches(key, query.signed_text, query.tag);
}

// Three codes, one size and seven sums are 11 values of four digits, 44 in all. A song size of 300
// is written as "012c".
std::string RankSongCode(const RankQueryFields& fields) {
  std::string code;
  code.reserve(44);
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

// Upper-case digits are refused, so one chart has one spelling and codes can be compared as plain
// text.
bool IsValidRankSongCode(std::string_view code) {
  if (code.size() != 44) return false;
  for (char c : code) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace tam
