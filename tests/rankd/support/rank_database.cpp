/*
 * Runs SQL for the tests on either kind of database and hands the rows back as text. The spec
 * picks the libpq or the SQLite route, and both open a connection of their own and close it before
 * returning, so nothing passes from call to call but what the database itself holds. The writer of
 * the old tables sends one script of schema and rows down the same route, so it serves both kinds.
 */
#include "rankd/support/rank_database.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include "platform/rank_crypto.h"
#include "rankd/rank_store.h"

namespace tam::test {
namespace {

// The schema of the earlier version, as it made its tables.
constexpr const char* kOldSchema = R"SQL(
CREATE TABLE players (
  id TEXT PRIMARY KEY, salt TEXT NOT NULL, key TEXT NOT NULL, created BIGINT NOT NULL);
CREATE TABLE nonces (
  player TEXT NOT NULL, nonce TEXT NOT NULL, time BIGINT NOT NULL,
  PRIMARY KEY (player, nonce));
CREATE INDEX nonces_time ON nonces (time);
CREATE TABLE songs (
  code TEXT PRIMARY KEY, code1 INTEGER NOT NULL, code2 INTEGER NOT NULL, code3 INTEGER NOT NULL,
  song_size INTEGER NOT NULL);
CREATE TABLE scores (
  song TEXT NOT NULL, player TEXT NOT NULL, score INTEGER NOT NULL, percent INTEGER NOT NULL,
  time BIGINT NOT NULL, PRIMARY KEY (song, player));
CREATE INDEX scores_rank ON scores (song, score DESC, time);
)SQL";

// sqlite3_exec runs the statements of `sql` one after another and stops at the first that fails;
// the rows of all of them gather in one table.
std::optional<std::vector<std::vector<std::string>>> QuerySqlite(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // A failed open can still leave a handle that must be closed; closing a null one does nothing.
    sqlite3_close(db);
    return std::nullopt;
  }
  std::vector<std::vector<std::string>> rows;
  auto add = [](void* out, int count, char** values, char**) {
    auto& table = *static_cast<std::vector<std::vector<std::string>>*>(out);
    table.emplace_back();
    // A NULL column becomes "", which is also what PQgetvalue gives for one, so both kinds of
    // database answer alike.
    for (int i = 0; i < count; ++i) table.back().push_back(values[i] ? values[i] : "");
    return 0;
  };
  const bool ok = sqlite3_exec(db, sql.c_str(), add, &rows, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  if (!ok) return std::nullopt;
  return rows;
}

// PQexec runs several statements in one transaction unless they say otherwise, and answers only
// the result of the last.
std::optional<std::vector<std::vector<std::string>>> QueryPostgres(const std::string& conninfo,
                                                                   const std::string& sql) {
  PGconn* conn = PQconnectdb(conninfo.c_str());
  if (!conn || PQstatus(conn) != CONNECTION_OK) {
    PQfinish(conn);
    return std::nullopt;
  }
  PGresult* result = PQexec(conn, sql.c_str());
  const auto status = PQresultStatus(result);
  std::optional<std::vector<std::vector<std::string>>> rows;
  // A statement without rows, such as an INSERT, gives an empty table, which callers can tell from
  // the nullopt of a failure.
  if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
    rows.emplace();
    for (int r = 0; r < PQntuples(result); ++r) {
      rows->emplace_back();
      for (int c = 0; c < PQnfields(result); ++c) rows->back().push_back(PQgetvalue(result, r, c));
    }
  }
  PQclear(result);
  PQfinish(conn);
  return rows;
}

}  // namespace

std::optional<std::vector<std::vector<std::string>>> QueryDatabase(const std::string& spec, const std::string& sql) {
  return rankd::IsPostgresSpec(spec) ? QueryPostgres(spec, sql) : QuerySqlite(spec, sql);
}

bool WriteOldDatabase(const std::string& spec, const std::string& id, const std::string& password,
                      const std::string& song_code, int score) {
  const auto key = platform::DeriveOldRankKey(id, password);
  if (!key) return false;
  // The INSERTs name no columns, so the values must keep the column order of kOldSchema.
  const std::string rows =
      "INSERT INTO players VALUES ('" + id + "', '" + platform::Base64UrlEncode(platform::OldRankSaltOf(id)) +
      "', '" + platform::Base64UrlEncode(key->Bytes()) + "', 1700000000);"
      "INSERT INTO songs VALUES ('" + song_code + "', 2004, 3, 15, 640);"
      "INSERT INTO scores VALUES ('" + song_code + "', '" + id + "', " + std::to_string(score) +
      ", 50, 1700000000);";
  // The schema creates its tables unconditionally, so a second call on the same database answers
  // false.
  return QueryDatabase(spec, std::string(kOldSchema) + rows).has_value();
}

}  // namespace tam::test
