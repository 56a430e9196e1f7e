#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/rank_crypto.h"

namespace tam {

// The ranking query: the text the game puts after "/rank/ranking.asp?rank=" and the ranking
// server reads. It carries the score, the description of the played chart and the song's title
// and artist, signed with the player's secret key (platform/rank_crypto.h) for one ranking
// server; the password and the secret key never leave the machine. The text, fields separated
// by '.':
//
//   t2.<ID>.<numbers>.<title>.<artist>.<signature>
//
// ID 1 to 32 letters or digits. <numbers> is 48 bytes in URL-safe base64 without padding (64
// characters), each number big-endian: the score (signed 32-bit), SongSize, the seven chart
// sums, percent and the three song codes (unsigned 16-bit each; a code is its 16 bits read
// unsigned), the time (seconds since 1970, unsigned 32-bit) and 16 random bytes of nonce.
// <title> and <artist> are the song's UTF-8 texts in URL-safe base64 (empty for none): without
// control characters, and together within 43 characters of base64 (see FitRankNames), cut at a
// character boundary. <signature> is the Ed25519 signature (86 characters) of the domain text
// "tambala ranking query 2", a zero byte, the server's name (see results/rank_host.h), a zero
// byte and everything of the query before ".<signature>": a query made for one server is
// refused by every other. The longest query is 232 characters, the limit of the text.
//
// The game fills RankQueryFields from the play, signs it off the frame loop (RankSender) and
// sends GET <RANKHOST>/rank/ranking.asp?rank=<text>. The ranking server (src/rankd) answers 200
// when it took the score and otherwise 400 malformed or numbers no play can have (percent above
// 100, a song size of 0, a score outside what the song's size allows), 414 too long, 401 not
// signed by the ID's key (a wrong password, a changed query, or one made for another server),
// 403 time more than five minutes off, 404 unknown ID, 409 replayed, 410 an ID registered by an earlier version
// (its owner renews it, see the README), 426 a query of an earlier version ("t1"), 429 too many
// attempts, 503 database down, each with a short text. An unknown ID is registered with
// POST /rank/register (results/rank_registration.h) and the query sent again.

constexpr size_t kRankQueryMaxLength = 232;
constexpr size_t kRankIdMaxLength = 32;
// What the title and the artist may take of the query, in characters of base64 (32 bytes of
// text when one of them is empty): what the longest ID, the numbers and the signature leave of
// the 232. It does not grow for a shorter ID, so every player sends a song's names alike.
constexpr size_t kRankNamesMaxChars = 43;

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
  std::string title;   // as the query carries them: see FitRankNames
  std::string artist;
};

// A query text read back: its fields, the text the signature covers (without the server's
// name) and the signature itself.
struct ParsedRankQuery {
  RankQueryFields fields;
  std::string signed_text;
  platform::RankSignature signature{};
};

// Whether `id` can be a ranking ID: 1 to 32 ASCII letters or digits.
bool IsValidRankId(std::string_view id);

// A title and an artist as a query carries them: every byte that is not part of sound UTF-8 and
// every control character becomes '?'; then, when the two do not fit kRankNamesMaxChars
// together, each is cut at a character boundary (never inside a UTF-8 sequence, never before a
// joining accent) to its half, a shorter one leaving what it does not need to the other.
void FitRankNames(std::string& title, std::string& artist);

// The query text of `fields` signed with `secret_key` for the server `server_name`, the title
// and the artist fitted (FitRankNames); nullopt when the ID is not valid or the time is
// negative or beyond 32 bits.
std::optional<std::string> BuildRankQuery(const RankQueryFields& fields, std::string_view server_name,
                                          const platform::RankSecretKey& secret_key);

// The query of a play made now, as the game sends or records it: `fields` with the current time
// and a fresh random nonce, signed with `secret_key` for `server_name`. nullopt as
// BuildRankQuery.
std::optional<std::string> BuildRankQueryNow(RankQueryFields fields, std::string_view server_name,
                                             const platform::RankSecretKey& secret_key);

// Reads a query text strictly (every field in the one form BuildRankQuery writes, nothing more,
// at most 232 characters); nullopt for anything else. Does not check the signature.
std::optional<ParsedRankQuery> ParseRankQuery(std::string_view text);

// Whether `query` was signed for the server `server_name` with the secret key of `public_key`.
bool VerifyRankQuery(const ParsedRankQuery& query, std::string_view server_name,
                     const platform::RankPublicKey& public_key);

// Whether `text` is a query in the form of earlier versions ("t1.": the same fields in decimal,
// without names, and a keyed-hash tag), read as strictly as ParseRankQuery reads its own. Such a
// query cannot be checked any more: the server refuses it, the ranking record keeps it.
bool IsOldRankQuery(std::string_view text);

// The code that names the played chart on the ranking server: 44 lower-case hex digits, the
// three song codes, SongSize and the seven sums, four digits each. Two plays of the same chart
// of the same song have the same code.
std::string RankSongCode(const RankQueryFields& fields);

// Whether `code` has the form RankSongCode makes.
bool IsValidRankSongCode(std::string_view code);

}  // namespace tam
