#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/rank_crypto.h"

namespace tam {

// The ranking query: the text the game puts after "/rank/ranking.asp?rank=" and the ranking
// server reads. It carries the score and the description of the played chart in the clear and
// proves the player's ID with a tag under the key derived from the password; the password and
// the key never leave the machine. The text, fields separated by '.':
//
//   t1.<ID>.<score>.<SongSize>.<s0>-<s1>-...-<s6>.<percent>.<code1>-<code2>-<code3>.<time>.<nonce>.<tag>
//
// ID 1 to 32 letters or digits; score a signed 32-bit decimal; SongSize, the seven chart sums,
// percent and the three song codes unsigned 16-bit decimals (a code is its 16 bits read
// unsigned); time the seconds since 1970 (decimal, at most 12 digits); nonce 16 random bytes
// and tag 32 bytes, both URL-safe base64 without padding. Numbers are written without leading
// zeros or signs (but the '-' of a negative score). The tag is the keyed BLAKE2b of everything
// before ".<tag>". Every character is URL-safe; the longest text is well under 232.
//
// The game fills RankQueryFields from the play (the song codes are the entry's 16-bit ranking
// codes read unsigned), calls BuildRankQueryNow off the frame loop, and sends
// GET <RANKHOST>/rank/ranking.asp?rank=<text>. The ranking server (src/rankd) answers 200 when
// it took the score and otherwise 400 malformed, 414 too long, 401 wrong password or changed
// query, 403 unknown ID or time more than five minutes off, 409 replayed, 429 too many
// attempts, 503 database down, each with a short text. A player registers the ID once with
// POST /rank/register (form fields id and password) on the server's machine or over HTTPS.

constexpr size_t kRankQueryMaxLength = 232;
constexpr size_t kRankIdMaxLength = 32;

// What a query says.
struct RankQueryFields {
  std::string id;
  int32_t score = 0;
  uint16_t song_size = 0;
  std::array<uint16_t, 7> chart_sums{};
  uint16_t percent = 0;
  std::array<uint16_t, 3> song_codes{};
  int64_t time = 0;
  std::array<uint8_t, platform::kRankNonceBytes> nonce{};
};

// A query text read back: its fields, the text the tag covers and the tag itself.
struct ParsedRankQuery {
  RankQueryFields fields;
  std::string signed_text;
  std::array<uint8_t, platform::kRankTagBytes> tag{};
};

// Whether `id` can be a ranking ID: 1 to 32 ASCII letters or digits.
bool IsValidRankId(std::string_view id);

// The query text of `fields` tagged with `key`; nullopt when the ID is not valid or the time
// is negative or has more than 12 digits.
std::optional<std::string> BuildRankQuery(const RankQueryFields& fields,
                                          const platform::RankKey& key);

// The query of a play made now, as the game sends or records it: `fields` with the current time
// and a fresh random nonce, tagged with the key derived from `id` and `password` (Argon2id: a
// fraction of a second and 64 MiB, so not on the frame loop). nullopt when the ID is not valid
// or no key can be had. Neither the password nor the key is kept or written anywhere.
std::optional<std::string> BuildRankQueryNow(RankQueryFields fields, std::string_view password);

// Reads a query text strictly (every field in its one written form, nothing more, at most 232
// characters); nullopt for anything else. Does not check the tag.
std::optional<ParsedRankQuery> ParseRankQuery(std::string_view text);

// Whether the tag of `query` was made with `key`.
bool VerifyRankQuery(const ParsedRankQuery& query, const platform::RankKey& key);

// The code that names the played chart on the ranking server: 44 lower-case hex digits, the
// three song codes, SongSize and the seven sums, four digits each. Two plays of the same chart
// of the same song have the same code.
std::string RankSongCode(const RankQueryFields& fields);

// Whether `code` has the form RankSongCode makes.
bool IsValidRankSongCode(std::string_view code);

}  // namespace tam
