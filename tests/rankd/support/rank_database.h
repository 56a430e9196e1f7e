#pragma once
#include <optional>
#include <string>
#include <vector>

namespace tam::test {

// The rows `sql` answers in the database `spec` names (an SQLite path or a PostgreSQL conninfo,
// as tambala-rankd takes them), every value as text; nullopt when the statement fails. For
// tests that look at what a database holds, or make one as an earlier version left it.
std::optional<std::vector<std::vector<std::string>>> QueryDatabase(const std::string& spec, const std::string& sql);

// Makes in `spec` the tables of the earlier version of tambala-rankd (whose players kept a key
// derived from the password) holding the player `id` registered with `password`, and that
// player's `score` on the song of `song_code` (song codes 2004, 3, 15, SongSize 640); false when
// that fails.
bool WriteOldDatabase(const std::string& spec, const std::string& id, const std::string& password,
                      const std::string& song_code, int score);

}  // namespace tam::test
