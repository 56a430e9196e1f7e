#include "rankd/postgres_rank_store.h"

#include <libpq-fe.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "rankd/group_commit_queue.h"

namespace tam::rankd {
namespace {

// A database of the earlier version kept each player's key derived from the password ("key")
// and no song names: the key is kept aside as the old key, to be renewed with the password.
constexpr const char* kSchema = R"SQL(
SELECT pg_advisory_lock(7426110);
CREATE TABLE IF NOT EXISTS players (
  id TEXT PRIMARY KEY, salt TEXT NOT NULL, public_key TEXT NOT NULL DEFAULT '',
  old_key TEXT NOT NULL DEFAULT '', created BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS nonces (
  player TEXT NOT NULL, nonce TEXT NOT NULL, time BIGINT NOT NULL,
  PRIMARY KEY (player, nonce));
CREATE INDEX IF NOT EXISTS nonces_time ON nonces (time);
CREATE TABLE IF NOT EXISTS songs (
  code TEXT PRIMARY KEY, code1 INTEGER NOT NULL, code2 INTEGER NOT NULL, code3 INTEGER NOT NULL,
  song_size INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS scores (
  song TEXT NOT NULL, player TEXT NOT NULL, score INTEGER NOT NULL, percent INTEGER NOT NULL,
  time BIGINT NOT NULL, PRIMARY KEY (song, player));
CREATE INDEX IF NOT EXISTS scores_rank ON scores (song, score DESC, time);
DO $$ BEGIN
  IF EXISTS (SELECT 1 FROM information_schema.columns WHERE table_schema = current_schema()
             AND table_name = 'players' AND column_name = 'key') THEN
    ALTER TABLE players RENAME COLUMN key TO old_key;
    ALTER TABLE players ADD COLUMN public_key TEXT NOT NULL DEFAULT '';
  END IF;
END $$;
ALTER TABLE songs ADD COLUMN IF NOT EXISTS title TEXT NOT NULL DEFAULT '';
ALTER TABLE songs ADD COLUMN IF NOT EXISTS artist TEXT NOT NULL DEFAULT '';
DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM information_schema.columns WHERE table_schema = current_schema()
                 AND table_name = 'songs' AND column_name = 'seq') THEN
    -- Songs of an earlier version: numbered as they come, added at their first score by nobody.
    ALTER TABLE songs ADD COLUMN seq BIGSERIAL;
    ALTER TABLE songs ADD COLUMN added BIGINT NOT NULL DEFAULT 0;
    ALTER TABLE songs ADD COLUMN added_by TEXT NOT NULL DEFAULT '';
    UPDATE songs SET added = COALESCE((SELECT MIN(time) FROM scores WHERE song = songs.code), 0);
  END IF;
END $$;
CREATE INDEX IF NOT EXISTS songs_seq ON songs (seq);
CREATE INDEX IF NOT EXISTS songs_added_by ON songs (added_by, added);
SELECT pg_advisory_unlock(7426110);
)SQL";

// The statements of every query, prepared on each connection.
constexpr const char* kFindPlayer = "SELECT public_key, old_key FROM players WHERE id = $1";
constexpr const char* kForgetNonces = "DELETE FROM nonces WHERE time < $1";

// Taken before the scores of a group are written, on the players whose song in the group is not
// known yet, in the order of their IDs (two servers' groups never wait for each other in a
// circle): a second server counting such a player's songs of the day waits for this group's
// commit and then sees its songs, so two servers cannot both add the last. $1 the players, $2
// their songs (text arrays, one entry per score).
constexpr const char* kLockAddingPlayers =
    "SELECT 1 FROM players WHERE id IN (SELECT g.player FROM unnest($1::text[], $2::text[]) AS g(player, song) "
    "WHERE NOT EXISTS (SELECT 1 FROM songs WHERE code = g.song)) ORDER BY id FOR UPDATE";

// A score in one statement (a group sends its scores at once). `fresh`: the nonce is new;
// `allowed`: also the song is known, or its player has added fewer than $13 new songs since $14
// (0: no limit; the songs this group added before count, each statement of the transaction
// sees the ones before it); only then the nonce, the song (added at $15 by the player) and the
// best score are written. Answers fresh, allowed and whether the nonce was stored (a nonce
// stored by another server meanwhile: not), so a refused score changes nothing.
constexpr const char* kSubmitScore =
    "WITH fresh AS (SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM nonces WHERE player = $1::text AND nonce = $2::text)), "
    "allowed AS (SELECT 1 FROM fresh WHERE $13::integer <= 0 OR EXISTS (SELECT 1 FROM songs WHERE code = $4::text) "
    "OR (SELECT COUNT(*) FROM songs WHERE added_by = $1::text AND added > $14::bigint) < $13::integer), "
    "nonce AS (INSERT INTO nonces (player, nonce, time) SELECT $1::text, $2::text, $3::bigint FROM allowed "
    "ON CONFLICT (player, nonce) DO NOTHING RETURNING 1), "
    "song AS (INSERT INTO songs (code, code1, code2, code3, song_size, title, artist, added, added_by) "
    "SELECT $4::text, $5::integer, $6::integer, $7::integer, $8::integer, $9::text, $10::text, $15::bigint, $1::text "
    "WHERE EXISTS (SELECT 1 FROM nonce) ON CONFLICT (code) DO UPDATE SET "
    "title = excluded.title, artist = excluded.artist WHERE songs.title = '' AND songs.artist = ''), "
    "best AS (INSERT INTO scores (song, player, score, percent, time) "
    "SELECT $4::text, $1::text, $11::integer, $12::integer, $3::bigint WHERE EXISTS (SELECT 1 FROM nonce) "
    "ON CONFLICT (song, player) DO UPDATE SET "
    "score = excluded.score, percent = excluded.percent, time = excluded.time "
    "WHERE excluded.score > scores.score) "
    "SELECT (SELECT COUNT(*) FROM fresh), (SELECT COUNT(*) FROM allowed), (SELECT COUNT(*) FROM nonce)";

constexpr const char* kSongColumns =
    "SELECT s.code, s.code1, s.code2, s.code3, s.song_size, COUNT(*), MAX(c.score), "
    "(SELECT player FROM scores b WHERE b.song = s.code ORDER BY score DESC, time ASC, "
    "player ASC LIMIT 1), MAX(c.time), s.title, s.artist FROM ";
constexpr const char* kSongGroups = "GROUP BY s.code, s.code1, s.code2, s.code3, s.song_size, s.title, s.artist ";

// A query result that clears itself.
class Result {
 public:
  explicit Result(PGresult* result) : result_(result) {}
  ~Result() { PQclear(result_); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  // Commands without rows and queries with rows report different success codes. A null result,
  // which libpq gives when out of memory, reads as a fatal error and so counts as failed.
  bool Ok() const {
    const auto status = PQresultStatus(result_);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
  }
  int Rows() const { return PQntuples(result_); }
  std::string Text(int row, int column) const { return PQgetvalue(result_, row, column); }
  // Throws if the text is not a number, so use it only for integer columns that cannot be NULL.
  int64_t Int(int row, int column) const { return std::stoll(Text(row, column)); }
  // The affected row count as text: "1" after an insert, "0" when ON CONFLICT DO NOTHING skipped
  // it.
  std::string Changed() const { return PQcmdTuples(result_); }

 private:
  PGresult* result_;
};

// Values travel apart from the SQL text, so they need no quoting. The pointers borrow from params,
// which outlives the call. The final 0 asks for text results, which Text and Int rely on.
// PQexecParams takes a single statement per call.
Result Run(PGconn* conn, const char* sql, const std::vector<std::string>& params = {}) {
  std::vector<const char*> values;
  for (const auto& p : params) values.push_back(p.c_str());
  return Result(PQexecParams(conn, sql, static_cast<int>(values.size()), nullptr, values.data(),
                             nullptr, nullptr, 0));
}

// The statements prepared on one connection, by the address of their SQL text (a constant).
using PreparedSet = std::unordered_set<const char*>;

// As Run, with the statement prepared on the connection at its first use: a query's statements
// are then neither parsed nor planned again.
// The name a statement is prepared under on every connection.
std::string PreparedName(const char* sql) {
  char name[32];
  std::snprintf(name, sizeof name, "q%zx", reinterpret_cast<size_t>(sql));
  return name;
}

Result RunPrepared(PGconn* conn, PreparedSet& prepared, const char* sql, const std::vector<std::string>& params) {
  const std::string name = PreparedName(sql);
  if (!prepared.count(sql)) {
    Result made(PQprepare(conn, name.c_str(), sql, static_cast<int>(params.size()), nullptr));
    if (!made.Ok()) return Run(conn, sql, params);
    prepared.insert(sql);
  }
  std::vector<const char*> values;
  for (const auto& p : params) values.push_back(p.c_str());
  return Result(PQexecPrepared(conn, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0));
}

SongSummary ReadSong(const Result& r, int row) {
  SongSummary song;
  song.code = r.Text(row, 0);
  song.song_codes = {static_cast<uint16_t>(r.Int(row, 1)), static_cast<uint16_t>(r.Int(row, 2)),
                     static_cast<uint16_t>(r.Int(row, 3))};
  song.song_size = static_cast<uint16_t>(r.Int(row, 4));
  song.players = r.Int(row, 5);
  song.best_score = static_cast<int32_t>(r.Int(row, 6));
  song.best_player = r.Text(row, 7);
  song.last_time = r.Int(row, 8);
  song.title = r.Text(row, 9);
  song.artist = r.Text(row, 10);
  return song;
}

class PostgresRankStore final : public RankStore {
 public:
  static constexpr size_t kMaxGroup = 256;  // scores in one transaction at most

  PostgresRankStore(std::string conninfo, std::vector<PGconn*> connections)
      : conninfo_(std::move(conninfo)), idle_(std::move(connections)) {
    for (PGconn* conn : idle_) prepared_[conn];
    queue_ = std::make_unique<GroupCommitQueue>([this](std::vector<PendingSubmit*>& group) { CommitGroup(group); },
                                                kMaxGroup);
  }
  ~PostgresRankStore() override {
    queue_.reset();  // its writer borrows connections
    for (PGconn* conn : idle_) PQfinish(conn);
  }

  RegisterResult Register(const std::string& id, const platform::RankSalt& salt,
                          const platform::RankPublicKey& public_key, int64_t now) override {
    Lease lease(*this);
    if (!lease.conn) return RegisterResult::kFailed;
    Result r = Run(lease.conn,
                   "INSERT INTO players (id, salt, public_key, old_key, created) VALUES ($1, $2, $3, '', $4) "
                   "ON CONFLICT (id) DO NOTHING",
                   {id, platform::Base64UrlEncode(salt), platform::Base64UrlEncode(public_key), std::to_string(now)});
    if (!r.Ok()) return lease.Failed(), RegisterResult::kFailed;
    return r.Changed() == "1" ? RegisterResult::kRegistered : RegisterResult::kTaken;
  }

  LookupResult FindPublicKey(const std::string& id, platform::RankPublicKey& public_key) override {
    Lease lease(*this);
    if (!lease.conn) return LookupResult::kFailed;
    Result r = RunPrepared(lease.conn, lease.Prepared(), kFindPlayer, {id});
    if (!r.Ok()) return lease.Failed(), LookupResult::kFailed;
    if (r.Rows() == 0) return LookupResult::kUnknown;
    return PublicKeyFromRow(r.Text(0, 0), r.Text(0, 1), public_key);
  }

  LookupResult FindOldKey(const std::string& id, platform::OldRankKey& old_key) override {
    Lease lease(*this);
    if (!lease.conn) return LookupResult::kFailed;
    Result r = Run(lease.conn, "SELECT public_key, old_key FROM players WHERE id = $1", {id});
    if (!r.Ok()) return lease.Failed(), LookupResult::kFailed;
    if (r.Rows() == 0) return LookupResult::kUnknown;
    return OldKeyFromRow(r.Text(0, 0), r.Text(0, 1), old_key);
  }

  RenewResult Renew(const std::string& id, const platform::OldRankKey& old_key, const platform::RankSalt& salt,
                    const platform::RankPublicKey& public_key) override {
    Lease lease(*this);
    if (!lease.conn) return RenewResult::kFailed;
    std::string old_text = platform::Base64UrlEncode(old_key.Bytes());
    Result r = Run(lease.conn,
                   "UPDATE players SET salt = $1, public_key = $2, old_key = '' "
                   "WHERE id = $3 AND public_key = '' AND old_key = $4",
                   {platform::Base64UrlEncode(salt), platform::Base64UrlEncode(public_key), id, old_text});
    std::fill(old_text.begin(), old_text.end(), '\0');
    if (!r.Ok()) return lease.Failed(), RenewResult::kFailed;
    return r.Changed() == "1" ? RenewResult::kRenewed : RenewResult::kNotOld;
  }

  SubmitResult Submit(const RankQueryFields& f, const std::string& song_code, int64_t forget_before,
                      int64_t now, const NewSongLimit& limit) override {
    return queue_->Submit(f, song_code, forget_before, now, limit);
  }

  std::optional<std::vector<SongSummary>> Songs(int64_t skip, int count) override {
    Lease lease(*this);
    if (!lease.conn) return std::nullopt;
    // Songs have a score from the moment they are added (in the same transaction).
    Result r = Run(lease.conn,
                   (std::string(kSongColumns) +
                    "(SELECT * FROM songs ORDER BY seq DESC LIMIT $1 OFFSET $2) s JOIN scores c ON c.song = s.code " +
                    kSongGroups + ", s.seq ORDER BY s.seq DESC")
                       .c_str(),
                   {std::to_string(count), std::to_string(skip)});
    if (!r.Ok()) return lease.Failed(), std::nullopt;
    std::vector<SongSummary> songs;
    for (int i = 0; i < r.Rows(); ++i) songs.push_back(ReadSong(r, i));
    return songs;
  }

  std::optional<SongSummary> Song(const std::string& code, bool& failed) override {
    failed = true;
    Lease lease(*this);
    if (!lease.conn) return std::nullopt;
    Result r = Run(lease.conn,
                   (std::string(kSongColumns) + "songs s JOIN scores c ON c.song = s.code WHERE s.code = $1 " +
                    kSongGroups).c_str(),
                   {code});
    if (!r.Ok()) return lease.Failed(), std::nullopt;
    failed = false;
    if (r.Rows() == 0) return std::nullopt;
    return ReadSong(r, 0);
  }

  std::optional<std::vector<ScoreRow>> TopScores(const std::string& code, int limit) override {
    Lease lease(*this);
    if (!lease.conn) return std::nullopt;
    Result r = Run(lease.conn,
                   "SELECT player, score, percent, time FROM scores WHERE song = $1 "
                   "ORDER BY score DESC, time ASC, player ASC LIMIT $2",
                   {code, std::to_string(limit)});
    if (!r.Ok()) return lease.Failed(), std::nullopt;
    std::vector<ScoreRow> rows;
    for (int i = 0; i < r.Rows(); ++i) {
      rows.push_back({r.Text(i, 0), static_cast<int32_t>(r.Int(i, 1)),
                      static_cast<uint16_t>(r.Int(i, 2)), r.Int(i, 3)});
    }
    return rows;
  }

 private:
  // One connection borrowed from the pool for one operation; a broken one is reset on return.
  struct Lease {
    explicit Lease(PostgresRankStore& store) : store_(store) {
      std::unique_lock lock(store_.mutex_);
      store_.available_.wait(lock, [&] { return !store_.idle_.empty(); });
      conn = store_.idle_.back();
      store_.idle_.pop_back();
    }
    ~Lease() {
      if (failed_ && PQstatus(conn) != CONNECTION_OK) {
        PQreset(conn);
        Prepared().clear();  // a new session has no prepared statements
      }
      std::lock_guard lock(store_.mutex_);
      store_.idle_.push_back(conn);
      store_.available_.notify_one();
    }
    void Failed() { failed_ = true; }
    // The statements prepared on this connection (touched only by the connection's holder).
    PreparedSet& Prepared() { return store_.prepared_.at(conn); }
    PGconn* conn = nullptr;

   private:
    PostgresRankStore& store_;
    bool failed_ = false;
  };

  // The writer's work (GroupCommitQueue): the scores of `group` in one transaction sent at
  // once (libpq's pipeline: one round trip for the group), whose COMMIT returns once PostgreSQL
  // has made it durable; only then is any accepted. A replayed or refused score changes
  // nothing; a failing statement fails the whole group (nothing of it is kept).
  void CommitGroup(std::vector<PendingSubmit*>& group) {
    for (PendingSubmit* p : group) p->result = SubmitResult::kFailed;
    Lease lease(*this);
    if (!lease.conn) return;
    PGconn* conn = lease.conn;
    const bool limited =
        std::any_of(group.begin(), group.end(), [](const PendingSubmit* p) { return p->limit.new_songs > 0; });
    if (!Prepare(conn, lease.Prepared(), kForgetNonces, 1) || !Prepare(conn, lease.Prepared(), kSubmitScore, 15) ||
        (limited && !Prepare(conn, lease.Prepared(), kLockAddingPlayers, 2)) || !PQenterPipelineMode(conn)) {
      return lease.Failed();
    }
    int64_t forget_before = group.front()->forget_before;
    for (const PendingSubmit* p : group) forget_before = std::min(forget_before, p->forget_before);
    bool sent = Send(conn, nullptr, "BEGIN", {}) && Send(conn, kForgetNonces, nullptr, {std::to_string(forget_before)});
    if (limited) {
      std::vector<std::string> players, songs;
      for (const PendingSubmit* p : group) {
        players.push_back(p->fields->id);
        songs.push_back(*p->song_code);
      }
      sent = sent && Send(conn, kLockAddingPlayers, nullptr, {TextArray(players), TextArray(songs)});
    }
    for (const PendingSubmit* p : group) {
      const RankQueryFields& f = *p->fields;
      sent = sent && Send(conn, kSubmitScore, nullptr,
                          {f.id, platform::Base64UrlEncode(f.nonce), std::to_string(f.time), *p->song_code,
                           std::to_string(f.song_codes[0]), std::to_string(f.song_codes[1]),
                           std::to_string(f.song_codes[2]), std::to_string(f.song_size), f.title, f.artist,
                           std::to_string(f.score), std::to_string(f.percent), std::to_string(p->limit.new_songs),
                           std::to_string(p->now - p->limit.seconds), std::to_string(p->now)});
    }
    sent = sent && Send(conn, nullptr, "COMMIT", {}) && PQpipelineSync(conn) == 1;
    // The answers, in the order sent: BEGIN, the forgetting, the locks when limited, each
    // score, COMMIT, the sync.
    bool whole = sent;
    std::vector<SubmitResult> results;
    const size_t first_score = limited ? 3 : 2;
    const size_t expected = group.size() + first_score + 2;
    for (size_t i = 0; sent && i < expected; ++i) {
      PGresult* r = PQgetResult(conn);
      if (!r) break;
      const ExecStatusType status = PQresultStatus(r);
      if (i == expected - 1) {
        whole = whole && status == PGRES_PIPELINE_SYNC;
      } else {
        whole = whole && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK);
        if (i >= first_score && i < expected - 2) results.push_back(ScoreResult(r));
        while (PGresult* end = PQgetResult(conn)) PQclear(end);  // the null after each statement's result
      }
      PQclear(r);
    }
    PQexitPipelineMode(conn);
    if (whole && results.size() == group.size()) {
      for (size_t i = 0; i < group.size(); ++i) group[i]->result = results[i];
      return;
    }
    // Nothing of a group that failed anywhere is kept.
    while (PGresult* rest = PQgetResult(conn)) PQclear(rest);
    PQexitPipelineMode(conn);
    Run(conn, "ROLLBACK");
    lease.Failed();
  }

  // What kSubmitScore answered: fresh, allowed, stored.
  static SubmitResult ScoreResult(const PGresult* r) {
    if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != 1 || PQnfields(r) != 3) return SubmitResult::kFailed;
    const auto is_one = [r](int column) { return std::string(PQgetvalue(r, 0, column)) == "1"; };
    if (is_one(2)) return SubmitResult::kAccepted;
    if (is_one(0) && !is_one(1)) return SubmitResult::kTooManyNewSongs;
    return SubmitResult::kReplayed;
  }

  // PostgreSQL's text form of a text array: each entry quoted, its quotes and backslashes escaped.
  static std::string TextArray(const std::vector<std::string>& entries) {
    std::string text = "{";
    for (const std::string& entry : entries) {
      if (text.size() > 1) text += ',';
      text += '"';
      for (const char c : entry) {
        if (c == '"' || c == '\\') text += '\\';
        text += c;
      }
      text += '"';
    }
    return text + "}";
  }

  // Prepares `sql` on the connection unless it is; false when it cannot.
  static bool Prepare(PGconn* conn, PreparedSet& prepared, const char* sql, int params) {
    if (prepared.count(sql)) return true;
    Result made(PQprepare(conn, PreparedName(sql).c_str(), sql, params, nullptr));
    if (!made.Ok()) return false;
    prepared.insert(sql);
    return true;
  }

  // Sends the prepared `prepared_sql` (or the plain `sql`) with `params` into the pipeline.
  static bool Send(PGconn* conn, const char* prepared_sql, const char* sql, const std::vector<std::string>& params) {
    std::vector<const char*> values;
    for (const auto& p : params) values.push_back(p.c_str());
    if (prepared_sql) {
      return PQsendQueryPrepared(conn, PreparedName(prepared_sql).c_str(), static_cast<int>(values.size()),
                                 values.data(), nullptr, nullptr, 0) == 1;
    }
    return PQsendQueryParams(conn, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr,
                             0) == 1;
  }

  std::string conninfo_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<PGconn*> idle_;
  std::unordered_map<PGconn*, PreparedSet> prepared_;  // one set per connection, made with the pool
  std::unique_ptr<GroupCommitQueue> queue_;  // made last, ended first
};

}  // namespace

std::unique_ptr<RankStore> OpenPostgresRankStore(const std::string& conninfo, int connections,
                                                 std::string* error) {
  std::vector<PGconn*> pool;
  auto fail = [&](const std::string& why) -> std::unique_ptr<RankStore> {
    if (error) *error = why;
    for (PGconn* conn : pool) PQfinish(conn);
    return nullptr;
  };
  // A count of 0 or less still opens one connection, which pool.front() needs.
  for (int i = 0; i < std::max(1, connections); ++i) {
    PGconn* conn = PQconnectdb(conninfo.c_str());
    // Stored before the check, since even a failed connection object must be closed. fail receives
    // the message as its own string, so it survives PQfinish.
    pool.push_back(conn);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
      return fail(conn ? PQerrorMessage(conn) : "out of memory");
    }
  }
  // PQexec accepts several statements at once, unlike Run. It stops at the first error and returns
  // the last result, so one status covers the script.
  PGresult* schema = PQexec(pool.front(), kSchema);
  const bool made = PQresultStatus(schema) == PGRES_TUPLES_OK ||
                    PQresultStatus(schema) == PGRES_COMMAND_OK;
  PQclear(schema);
  if (!made) return fail(PQerrorMessage(pool.front()));
  return std::make_unique<PostgresRankStore>(conninfo, std::move(pool));
}

}  // namespace tam::rankd
