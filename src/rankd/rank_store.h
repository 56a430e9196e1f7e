#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rank_crypto.h"
#include "results/rank_query.h"

namespace tam::rankd {

// One song (one chart) that has scores.
struct SongSummary {
  std::string code;
  std::string title;   // the first the server took for the code; "" when no query named it
  std::string artist;
  std::array<uint16_t, 3> song_codes{};
  uint16_t song_size = 0;
  int64_t players = 0;
  int32_t best_score = 0;
  std::string best_player;
  int64_t last_time = 0;
};

// A player's best score on one song.
struct ScoreRow {
  std::string player;
  int32_t score = 0;
  uint16_t percent = 0;
  int64_t time = 0;
};

enum class RegisterResult { kRegistered, kTaken, kFailed };
// kOld: the ID was registered by an earlier version, which kept a key derived from the
// password instead of a public key; it takes no query until its owner renews it (Renew).
enum class LookupResult { kFound, kUnknown, kOld, kFailed };
enum class RenewResult { kRenewed, kNotOld, kFailed };
// kTooManyNewSongs: the query's song is new to the server and its player has added the day's
// share of new songs already.
enum class SubmitResult { kAccepted, kReplayed, kTooManyNewSongs, kFailed };

// What one ID may add to the song list: at most `new_songs` songs new to the server in the
// `seconds` before now (0 new songs: no limit).
struct NewSongLimit {
  int new_songs = 0;
  int64_t seconds = 86400;
};

// The ranking server's database: players with their salts and public keys (never a password
// or anything that can sign), the nonces seen, the songs with the first title and artist named
// for them, and the best score of each player on each song. A database of an earlier version
// is brought to this form when it is opened: its players keep their IDs and scores, their old
// keys are kept aside (kOld) until renewed, and its songs have no title until a query names
// one. Every operation is safe to call from several threads and, on PostgreSQL, from several
// server processes sharing the database.
class RankStore {
 public:
  virtual ~RankStore() = default;

  // Adds a player with the salt and public key; kTaken when the ID exists (also as kOld).
  virtual RegisterResult Register(const std::string& id, const platform::RankSalt& salt,
                                  const platform::RankPublicKey& public_key, int64_t now) = 0;
  // The public key of a registered player.
  virtual LookupResult FindPublicKey(const std::string& id, platform::RankPublicKey& public_key) = 0;
  // The old key of a player registered by an earlier version (kOld), to check a password.
  virtual LookupResult FindOldKey(const std::string& id, platform::OldRankKey& old_key) = 0;
  // Gives the player of `id`, still registered with `old_key`, the salt and public key of the
  // new keys and forgets the old key; kNotOld when the ID is not (or no longer) in that state.
  virtual RenewResult Renew(const std::string& id, const platform::OldRankKey& old_key,
                            const platform::RankSalt& salt, const platform::RankPublicKey& public_key) = 0;
  // In one transaction: remembers the query's nonce (kReplayed, and nothing changes, when the
  // player used it before), forgets nonces older than `forget_before`, adds the song when it is
  // new, as added by the player at `now` (kTooManyNewSongs, and nothing changes, when the
  // player has added `limit` new songs already), names the song with the query's title and
  // artist when it has none yet, and keeps the query's score when it beats the player's best on
  // the song. The names are stored as the query carries them (sound UTF-8 without control
  // characters).
  virtual SubmitResult Submit(const RankQueryFields& fields, const std::string& song_code,
                              int64_t forget_before, int64_t now, const NewSongLimit& limit) = 0;
  // A page of the songs with at least one score, the one added last first: `count` songs after
  // the first `skip`; nullopt when the database fails.
  virtual std::optional<std::vector<SongSummary>> Songs(int64_t skip, int count) = 0;
  // The song named `code`; nullopt when it has no scores or the database fails (`failed`).
  virtual std::optional<SongSummary> Song(const std::string& code, bool& failed) = 0;
  // The best `limit` scores of a song, best first (ties: the earlier first).
  virtual std::optional<std::vector<ScoreRow>> TopScores(const std::string& code, int limit) = 0;
};

// Opens the database `spec` names: "postgresql://…", "postgres://…" or a key=value conninfo
// holding "dbname=" or "host=" is PostgreSQL, anything else an SQLite file path. Creates the
// tables when missing. `connections` is the PostgreSQL connection pool size. nullptr and
// *error set when it cannot be opened.
std::unique_ptr<RankStore> OpenRankStore(const std::string& spec, int connections,
                                         std::string* error);

// Whether `spec` names a PostgreSQL database (see OpenRankStore).
bool IsPostgresSpec(const std::string& spec);

// What a player's row (its public_key and old_key columns, Base64url, empty where none) gives
// for FindPublicKey and for FindOldKey: one answer for both stores.
LookupResult PublicKeyFromRow(const std::string& public_text, const std::string& old_text,
                              platform::RankPublicKey& public_key);
LookupResult OldKeyFromRow(const std::string& public_text, const std::string& old_text, platform::OldRankKey& old_key);

}  // namespace tam::rankd
