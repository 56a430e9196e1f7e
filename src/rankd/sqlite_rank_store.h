#pragma once
#include <memory>
#include <string>

#include "rankd/rank_store.h"

namespace tam::rankd {

// The ranking database in one SQLite file (write-ahead log, one connection behind a lock).
std::unique_ptr<RankStore> OpenSqliteRankStore(const std::string& path, std::string* error);

}  // namespace tam::rankd
