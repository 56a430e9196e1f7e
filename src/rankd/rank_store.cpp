/*
 * Chooses the database backend from the text of a spec and holds the one rule by which both stores
 * read a player's two key columns. A row with a public key is current, a row with only an old key
 * waits for renewal, and the two lookups agree on that split.
 */
#include "rankd/rank_store.h"

#include "rankd/postgres_rank_store.h"
#include "rankd/sqlite_rank_store.h"

namespace tam::rankd {

bool IsPostgresSpec(const std::string& spec) {
  if (spec.rfind("postgresql://", 0) == 0 || spec.rfind("postgres://", 0) == 0) return true;
  return spec.find('=') != std::string::npos &&
         (spec.find("dbname=") != std::string::npos || spec.find("host=") != std::string::npos);
}

std::unique_ptr<RankStore> OpenRankStore(const std::string& spec, int connections,
                                         std::string* error) {
  if (IsPostgresSpec(spec)) return OpenPostgresRankStore(spec, connections, error);
  return OpenSqliteRankStore(spec, error);
}

LookupResult PublicKeyFromRow(const std::string& public_text, const std::string& old_text,
                              platform::RankPublicKey& public_key) {
  // With no public key, a row with an old key is kOld; a row with neither is kFailed, not an
  // unknown player.
  if (public_text.empty()) return old_text.empty() ? LookupResult::kFailed : LookupResult::kOld;
  const auto bytes = platform::Base64UrlDecodeFixed<platform::kRankPublicKeyBytes>(public_text);
  if (!bytes) return LookupResult::kFailed;
  public_key = *bytes;
  return LookupResult::kFound;
}

LookupResult OldKeyFromRow(const std::string& public_text, const std::string& old_text, platform::OldRankKey& old_key) {
  // A public key wins even if an old key is still stored, and old_key is then left untouched.
  if (!public_text.empty()) return LookupResult::kFound;
  const auto bytes = platform::Base64UrlDecodeFixed<platform::kOldRankKeyBytes>(old_text);
  if (!bytes) return LookupResult::kFailed;
  old_key.Bytes() = *bytes;
  return LookupResult::kOld;
}

}  // namespace tam::rankd
