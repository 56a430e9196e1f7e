#pragma once
#include <memory>
#include <string>

#include "rankd/rank_store.h"

namespace tam::rankd {

// The ranking database on a PostgreSQL server through libpq: a pool of `connections`
// connections; several server processes may share the database.
std::unique_ptr<RankStore> OpenPostgresRankStore(const std::string& conninfo, int connections,
                                                 std::string* error);

}  // namespace tam::rankd
