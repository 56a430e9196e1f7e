/*
 * Picks the database backend from the text of the spec alone and passes the opening, with its
 * errors, on to that backend.
 */
#include "rankd/rank_store.h"

#include "rankd/postgres_rank_store.h"
#include "rankd/sqlite_rank_store.h"

namespace tam::rankd {

bool IsPostgresSpec(const std::string& spec) {
  if (spec.rfind("postgresql://", 0) == 0 || spec.rfind("postgres://", 0) == 0) return true;
  // A file path containing "dbname=" or "host=" anywhere, such as "old/dbname=x.db", also goes to
  // PostgreSQL.
  return spec.find('=') != std::string::npos &&
         (spec.find("dbname=") != std::string::npos || spec.find("host=") != std::string::npos);
}

std::unique_ptr<RankStore> OpenRankStore(const std::string& spec, int connections,
                                         std::string* error) {
  if (IsPostgresSpec(spec)) return OpenPostgresRankStore(spec, connections, error);
  return OpenSqliteRankStore(spec, error);
}

}  // namespace tam::rankd
