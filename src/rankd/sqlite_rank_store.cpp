#include "rankd/sqlite_rank_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <optional>
#include <string>
#include <vector>

#include "rankd/group_commit_queue.h"

namespace tam::rankd {
namespace {

constexpr const char* kSchema = R"SQL(
PRAGMA journal_mode=WAL;
PRAGMA synchronous=NORMAL;
CREATE TABLE IF NOT EXISTS players (
  id TEXT PRIMARY KEY, salt TEXT NOT NULL, public_key TEXT NOT NULL DEFAULT '',
  old_key TEXT NOT NULL DEFAULT '', created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS nonces (
  player TEXT NOT NULL, nonce TEXT NOT NULL, time INTEGER NOT NULL,
  PRIMARY KEY (player, nonce));
CREATE INDEX IF NOT EXISTS nonces_time ON nonces (time);
CREATE TABLE IF NOT EXISTS songs (
  code TEXT PRIMARY KEY, code1 INTEGER NOT NULL, code2 INTEGER NOT NULL, code3 INTEGER NOT NULL,
  song_size INTEGER NOT NULL, title TEXT NOT NULL DEFAULT '', artist TEXT NOT NULL DEFAULT '',
  seq INTEGER NOT NULL DEFAULT 0, added INTEGER NOT NULL DEFAULT 0, added_by TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS scores (
  song TEXT NOT NULL, player TEXT NOT NULL, score INTEGER NOT NULL, percent INTEGER NOT NULL,
  time INTEGER NOT NULL, PRIMARY KEY (song, player));
CREATE INDEX IF NOT EXISTS scores_rank ON scores (song, score DESC, time);
)SQL";

// A database of the earlier version kept each player's key derived from the password ("key")
// and no song names: the key is kept aside as the old key, to be renewed with the password.
constexpr const char* kRenameOldKey = R"SQL(
ALTER TABLE players RENAME COLUMN key TO old_key;
ALTER TABLE players ADD COLUMN public_key TEXT NOT NULL DEFAULT '';
)SQL";
constexpr const char* kAddSongNames = R"SQL(
ALTER TABLE songs ADD COLUMN title TEXT NOT NULL DEFAULT '';
ALTER TABLE songs ADD COLUMN artist TEXT NOT NULL DEFAULT '';
)SQL";
// Nor did it know when and by whom a song was added: its songs are numbered as they were
// stored, as added at their first score by nobody (no player's share of the day).
constexpr const char* kAddSongOrigin = R"SQL(
ALTER TABLE songs ADD COLUMN seq INTEGER NOT NULL DEFAULT 0;
ALTER TABLE songs ADD COLUMN added INTEGER NOT NULL DEFAULT 0;
ALTER TABLE songs ADD COLUMN added_by TEXT NOT NULL DEFAULT '';
UPDATE songs SET seq = rowid, added = COALESCE((SELECT MIN(time) FROM scores WHERE song = songs.code), 0);
)SQL";
// The song list's order (the one added last first) and each player's songs of the day.
constexpr const char* kSongIndexes = R"SQL(
CREATE INDEX IF NOT EXISTS songs_seq ON songs (seq);
CREATE INDEX IF NOT EXISTS songs_added_by ON songs (added_by, added);
)SQL";

// The statements of one connection, each prepared once: preparing them anew took a good part
// of a query's time. Keyed by the SQL text's address (the texts are constants).
class StatementCache {
 public:
  explicit StatementCache(sqlite3* db) : db_(db) {}
  ~StatementCache() {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  }
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  // The prepared statement of `sql`, null when it cannot be prepared.
  sqlite3_stmt* Get(const char* sql) {
    auto found = statements_.find(sql);
    if (found != statements_.end()) return found->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) return nullptr;
    statements_.emplace(sql, stmt);
    return stmt;
  }

 private:
  sqlite3* db_;
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

// A prepared statement in use: one of its own, finalised with it, or one of a cache, reset and
// unbound for the next use.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : owned_(true) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  Statement(StatementCache& cache, const char* sql) : stmt_(cache.Get(sql)), owned_(false) {}
  ~Statement() {
    if (owned_) {
      sqlite3_finalize(stmt_);
    } else if (stmt_) {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool Valid() const { return stmt_ != nullptr; }
  Statement& Text(int i, const std::string& v) {
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Int(int i, int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  // One step: SQLITE_ROW, SQLITE_DONE or an error.
  int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  int64_t ColumnInt(int i) { return sqlite3_column_int64(stmt_, i); }
  std::string ColumnText(int i) {
    const auto* text = sqlite3_column_text(stmt_, i);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool owned_;
};

// A connection that only reads, with its own statements: one per worker that reads at a time.
// In WAL mode it reads the last committed state without waiting for the writer.
struct ReadConnection {
  sqlite3* db = nullptr;
  std::unique_ptr<StatementCache> statements;
  explicit ReadConnection(sqlite3* connection) : db(connection), statements(std::make_unique<StatementCache>(db)) {}
  ~ReadConnection() {
    statements.reset();  // finalised before the connection closes
    sqlite3_close(db);
  }
  ReadConnection(const ReadConnection&) = delete;
  ReadConnection& operator=(const ReadConnection&) = delete;
};

class SqliteRankStore final : public RankStore {
 public:
  static constexpr size_t kMaxGroup = 256;  // scores in one transaction at most

  SqliteRankStore(sqlite3* db, std::string path)
      : db_(db), statements_(std::make_unique<StatementCache>(db)), path_(std::move(path)) {
    queue_ = std::make_unique<GroupCommitQueue>([this](std::vector<PendingSubmit*>& group) { CommitGroup(group); },
                                                kMaxGroup);
  }
  ~SqliteRankStore() override {
    queue_.reset();  // its writer uses the connection
    readers_.clear();
    statements_.reset();  // finalised before the connection closes
    sqlite3_close(db_);
  }

  RegisterResult Register(const std::string& id, const platform::RankSalt& salt,
                          const platform::RankPublicKey& public_key, int64_t now) override {
    std::lock_guard lock(mutex_);
    Statement s(*statements_,
                "INSERT INTO players (id, salt, public_key, old_key, created) VALUES (?, ?, ?, '', ?) "
                "ON CONFLICT (id) DO NOTHING");
    s.Text(1, id).Text(2, platform::Base64UrlEncode(salt)).Text(3, platform::Base64UrlEncode(public_key)).Int(4, now);
    if (s.Step() != SQLITE_DONE) return RegisterResult::kFailed;
    return sqlite3_changes(db_) == 1 ? RegisterResult::kRegistered : RegisterResult::kTaken;
  }

  LookupResult FindPublicKey(const std::string& id, platform::RankPublicKey& public_key) override {
    return WithPlayerKeys(id, [&](const std::string& public_text, const std::string& old_text) {
      return PublicKeyFromRow(public_text, old_text, public_key);
    });
  }

  LookupResult FindOldKey(const std::string& id, platform::OldRankKey& old_key) override {
    return WithPlayerKeys(id, [&](const std::string& public_text, const std::string& old_text) {
      return OldKeyFromRow(public_text, old_text, old_key);
    });
  }

  RenewResult Renew(const std::string& id, const platform::OldRankKey& old_key, const platform::RankSalt& salt,
                    const platform::RankPublicKey& public_key) override {
    std::lock_guard lock(mutex_);
    Statement s(*statements_,
                "UPDATE players SET salt = ?, public_key = ?, old_key = '' "
                "WHERE id = ? AND public_key = '' AND old_key = ?");
    std::string old_text = platform::Base64UrlEncode(old_key.Bytes());
    s.Text(1, platform::Base64UrlEncode(salt)).Text(2, platform::Base64UrlEncode(public_key)).Text(3, id);
    s.Text(4, old_text);
    std::fill(old_text.begin(), old_text.end(), '\0');
    if (s.Step() != SQLITE_DONE) return RenewResult::kFailed;
    return sqlite3_changes(db_) == 1 ? RenewResult::kRenewed : RenewResult::kNotOld;
  }

  SubmitResult Submit(const RankQueryFields& f, const std::string& song_code, int64_t forget_before,
                      int64_t now, const NewSongLimit& limit) override {
    return queue_->Submit(f, song_code, forget_before, now, limit);
  }

  std::optional<std::vector<SongSummary>> Songs(int64_t skip, int count) override {
    Reader reader(*this);
    Statement s(reader.Statements(), kSongsSql);
    s.Int(1, count).Int(2, skip);
    std::vector<SongSummary> songs;
    while (true) {
      const int step = s.Step();
      if (step == SQLITE_DONE) return songs;
      if (step != SQLITE_ROW) return std::nullopt;
      songs.push_back(ReadSong(s));
    }
  }

  std::optional<SongSummary> Song(const std::string& code, bool& failed) override {
    Reader reader(*this);
    Statement s(reader.Statements(), kSongSql);
    s.Text(1, code);
    const int step = s.Step();
    failed = step != SQLITE_ROW && step != SQLITE_DONE;
    if (step != SQLITE_ROW) return std::nullopt;
    return ReadSong(s);
  }

  std::optional<std::vector<ScoreRow>> TopScores(const std::string& code, int limit) override {
    Reader reader(*this);
    Statement s(reader.Statements(),
                "SELECT player, score, percent, time FROM scores WHERE song = ? "
                "ORDER BY score DESC, time ASC, player ASC LIMIT ?");
    s.Text(1, code).Int(2, limit);
    std::vector<ScoreRow> rows;
    while (true) {
      const int step = s.Step();
      if (step == SQLITE_DONE) return rows;
      if (step != SQLITE_ROW) return std::nullopt;
      rows.push_back({s.ColumnText(0), static_cast<int32_t>(s.ColumnInt(1)),
                      static_cast<uint16_t>(s.ColumnInt(2)), s.ColumnInt(3)});
    }
  }

 private:
  // A reading connection taken from the pool for one operation and given back after it; when
  // none can be opened, the writer's connection under its lock.
  // Hands the public_key and old_key columns of the player `id` to `from_row`; kUnknown
  // without such a player, kFailed when the database fails.
  template <typename FromRow>
  LookupResult WithPlayerKeys(const std::string& id, FromRow from_row) {
    Reader reader(*this);
    Statement s(reader.Statements(), "SELECT public_key, old_key FROM players WHERE id = ?");
    s.Text(1, id);
    const int step = s.Step();
    if (step == SQLITE_DONE) return LookupResult::kUnknown;
    if (step != SQLITE_ROW) return LookupResult::kFailed;
    return from_row(s.ColumnText(0), s.ColumnText(1));
  }

  class Reader {
   public:
    explicit Reader(SqliteRankStore& store) : store_(store), connection_(store.TakeReader()) {
      if (!connection_) writer_lock_ = std::unique_lock(store.mutex_);
    }
    ~Reader() {
      if (connection_) store_.GiveBack(std::move(connection_));
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    StatementCache& Statements() { return connection_ ? *connection_->statements : *store_.statements_; }

   private:
    SqliteRankStore& store_;
    std::unique_ptr<ReadConnection> connection_;
    std::unique_lock<std::mutex> writer_lock_;
  };

  std::unique_ptr<ReadConnection> TakeReader() {
    {
      std::lock_guard lock(readers_mutex_);
      if (!readers_.empty()) {
        auto reader = std::move(readers_.back());
        readers_.pop_back();
        return reader;
      }
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    return std::make_unique<ReadConnection>(db);
  }

  void GiveBack(std::unique_ptr<ReadConnection> reader) {
    std::lock_guard lock(readers_mutex_);
    readers_.push_back(std::move(reader));
  }

  static constexpr const char* kSongColumns =
      "SELECT s.code, s.code1, s.code2, s.code3, s.song_size, COUNT(*), MAX(c.score), "
      "(SELECT player FROM scores b WHERE b.song = s.code ORDER BY score DESC, time ASC, "
      "player ASC LIMIT 1), MAX(c.time), s.title, s.artist FROM ";
  // Songs have a score from the moment they are added (in the same transaction).
  static inline const std::string kSongsSqlText = std::string(kSongColumns) +
      "(SELECT * FROM songs ORDER BY seq DESC LIMIT ? OFFSET ?) s JOIN scores c ON c.song = s.code "
      "GROUP BY s.code, s.code1, s.code2, s.code3, s.song_size, s.title, s.artist, s.seq ORDER BY s.seq DESC";
  static inline const std::string kSongSqlText = std::string(kSongColumns) +
      "songs s JOIN scores c ON c.song = s.code "
      "WHERE s.code = ? GROUP BY s.code, s.code1, s.code2, s.code3, s.song_size, s.title, s.artist";
  static inline const char* kSongsSql = kSongsSqlText.c_str();
  static inline const char* kSongSql = kSongSqlText.c_str();

  static SongSummary ReadSong(Statement& s) {
    SongSummary song;
    song.code = s.ColumnText(0);
    song.song_codes = {static_cast<uint16_t>(s.ColumnInt(1)), static_cast<uint16_t>(s.ColumnInt(2)),
                       static_cast<uint16_t>(s.ColumnInt(3))};
    song.song_size = static_cast<uint16_t>(s.ColumnInt(4));
    song.players = s.ColumnInt(5);
    song.best_score = static_cast<int32_t>(s.ColumnInt(6));
    song.best_player = s.ColumnText(7);
    song.last_time = s.ColumnInt(8);
    song.title = s.ColumnText(9);
    song.artist = s.ColumnText(10);
    return song;
  }

  bool Exec(const char* sql) { return Statement(*statements_, sql).Step() == SQLITE_DONE; }

  // The writer's work (GroupCommitQueue): the scores of `group` in one transaction, each in a
  // savepoint of its own so that a replayed, refused or failed one changes nothing; each result is set
  // only once the commit is done. In WAL mode with synchronous=NORMAL a commit is written to the
  // log before it returns: a server killed after it loses nothing (a power cut may lose the last
  // groups; FULL, which syncs every commit to the disk, costs two fifths of the throughput).
  void CommitGroup(std::vector<PendingSubmit*>& group) {
    std::lock_guard lock(mutex_);
    for (PendingSubmit* p : group) p->result = SubmitResult::kFailed;
    if (!Exec("BEGIN IMMEDIATE")) return;
    int64_t forget_before = group.front()->forget_before;
    for (const PendingSubmit* p : group) forget_before = std::min(forget_before, p->forget_before);
    bool any = false;
    if (Statement(*statements_, "DELETE FROM nonces WHERE time < ?").Int(1, forget_before).Step() == SQLITE_DONE) {
      for (PendingSubmit* p : group) {
        if (!Exec("SAVEPOINT score")) break;
        p->result = SubmitInTransaction(*p->fields, *p->song_code, p->now, p->limit);
        if (p->result != SubmitResult::kAccepted) Exec("ROLLBACK TO score");
        if (!Exec("RELEASE score")) {
          p->result = SubmitResult::kFailed;
          break;
        }
        any = any || p->result == SubmitResult::kAccepted;
      }
    }
    if (any && Exec("COMMIT")) return;
    Exec("ROLLBACK");
    for (PendingSubmit* p : group)
      if (p->result == SubmitResult::kAccepted) p->result = SubmitResult::kFailed;
  }

  // One score inside the group's transaction. The new songs its player added earlier in the
  // same group are in the transaction already, so they count towards the day's share.
  SubmitResult SubmitInTransaction(const RankQueryFields& f, const std::string& song_code, int64_t now,
                                   const NewSongLimit& limit) {
    {
      Statement s(*statements_,
                  "INSERT INTO nonces (player, nonce, time) VALUES (?, ?, ?) "
                  "ON CONFLICT (player, nonce) DO NOTHING");
      s.Text(1, f.id).Text(2, platform::Base64UrlEncode(f.nonce)).Int(3, f.time);
      if (s.Step() != SQLITE_DONE) return SubmitResult::kFailed;
      if (sqlite3_changes(db_) != 1) return SubmitResult::kReplayed;
    }
    if (limit.new_songs > 0) {
      Statement known(*statements_, "SELECT 1 FROM songs WHERE code = ?");
      const int step = known.Text(1, song_code).Step();
      if (step != SQLITE_ROW && step != SQLITE_DONE) return SubmitResult::kFailed;
      if (step == SQLITE_DONE) {
        Statement added(*statements_, "SELECT COUNT(*) FROM songs WHERE added_by = ? AND added > ?");
        if (added.Text(1, f.id).Int(2, now - limit.seconds).Step() != SQLITE_ROW) return SubmitResult::kFailed;
        if (added.ColumnInt(0) >= limit.new_songs) return SubmitResult::kTooManyNewSongs;
      }
    }
    {
      Statement s(*statements_,
                  "INSERT INTO songs (code, code1, code2, code3, song_size, title, artist, seq, added, added_by) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, (SELECT COALESCE(MAX(seq), 0) + 1 FROM songs), ?, ?) "
                  "ON CONFLICT (code) DO UPDATE SET title = excluded.title, artist = excluded.artist "
                  "WHERE songs.title = '' AND songs.artist = ''");
      s.Text(1, song_code).Int(2, f.song_codes[0]).Int(3, f.song_codes[1]).Int(4, f.song_codes[2]);
      s.Int(5, f.song_size).Text(6, f.title).Text(7, f.artist).Int(8, now).Text(9, f.id);
      if (s.Step() != SQLITE_DONE) return SubmitResult::kFailed;
    }
    Statement s(*statements_,
                "INSERT INTO scores (song, player, score, percent, time) VALUES (?, ?, ?, ?, ?) "
                "ON CONFLICT (song, player) DO UPDATE SET score = excluded.score, "
                "percent = excluded.percent, time = excluded.time "
                "WHERE excluded.score > scores.score");
    s.Text(1, song_code).Text(2, f.id).Int(3, f.score).Int(4, f.percent).Int(5, f.time);
    return s.Step() == SQLITE_DONE ? SubmitResult::kAccepted : SubmitResult::kFailed;
  }

  std::mutex mutex_;  // the writer's connection
  sqlite3* db_;
  std::unique_ptr<StatementCache> statements_;  // used under mutex_ only
  const std::string path_;
  std::mutex readers_mutex_;
  std::vector<std::unique_ptr<ReadConnection>> readers_;  // idle reading connections, under readers_mutex_
  std::unique_ptr<GroupCommitQueue> queue_;  // made last, ended first
};

// Whether `table` has the column `column`; nullopt when that cannot be read.
std::optional<bool> HasColumn(sqlite3* db, const char* table, const char* column) {
  Statement s(db, "SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?");
  s.Text(1, table).Text(2, column);
  if (s.Step() != SQLITE_ROW) return std::nullopt;
  return s.ColumnInt(0) == 1;
}

// Brings a database of the earlier version to this one (see RankStore), in one transaction that
// also keeps a second server opening the database at the same time from doing it again.
bool Migrate(sqlite3* db, char** message) {
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, message) != SQLITE_OK) return false;
  const auto old_key = HasColumn(db, "players", "key");
  const auto names = HasColumn(db, "songs", "title");
  const auto origin = HasColumn(db, "songs", "seq");
  const bool done = old_key && names && origin &&
                    (!*old_key || sqlite3_exec(db, kRenameOldKey, nullptr, nullptr, message) == SQLITE_OK) &&
                    (*names || sqlite3_exec(db, kAddSongNames, nullptr, nullptr, message) == SQLITE_OK) &&
                    (*origin || sqlite3_exec(db, kAddSongOrigin, nullptr, nullptr, message) == SQLITE_OK) &&
                    sqlite3_exec(db, kSongIndexes, nullptr, nullptr, message) == SQLITE_OK &&
                    sqlite3_exec(db, "COMMIT", nullptr, nullptr, message) == SQLITE_OK;
  if (!done) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return done;
}

// Makes the database file readable and writable by its owner only (made so when missing, an
// earlier one's rights narrowed), and its journal files with it: SQLite gives the -wal and
// -shm files it makes the database file's rights. False and *error when the file cannot be
// made or opened.
bool MakeOwnerOnly(const std::string& path, std::string* error) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  const bool narrowed = fchmod(fd, 0600) == 0;
  close(fd);
  if (!narrowed) {
    if (error) *error = path + ": cannot make it readable by its owner only: " + std::strerror(errno);
    return false;
  }
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const std::string journal = path + suffix;
    if (chmod(journal.c_str(), 0600) != 0 && errno != ENOENT) {
      if (error) *error = journal + ": cannot make it readable by its owner only: " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<RankStore> OpenSqliteRankStore(const std::string& path, std::string* error) {
  if (!MakeOwnerOnly(path, error)) return nullptr;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    if (error) *error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 5000);
  char* message = nullptr;
  if (sqlite3_exec(db, kSchema, nullptr, nullptr, &message) != SQLITE_OK || !Migrate(db, &message)) {
    if (error) *error = message ? message : "cannot create the tables";
    sqlite3_free(message);
    sqlite3_close(db);
    return nullptr;
  }
  return std::make_unique<SqliteRankStore>(db, path);
}

}  // namespace tam::rankd
