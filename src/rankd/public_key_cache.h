#pragma once
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "platform/rank_crypto.h"

namespace tam::rankd {

// The public keys of players found in the database, kept in memory so that a score query need
// not read the database to check its signature. A registered key never changes (an ID keeps
// its first key; only an ID of an earlier version, which has none, is renewed), so a key once
// found stays right, also when other servers share the database. Holds at most `capacity` keys
// (then starts again empty); safe to use from several threads.
class PublicKeyCache {
 public:
  explicit PublicKeyCache(size_t capacity) : capacity_(capacity) {}
  // The key found for `id` before, if any.
  std::optional<platform::RankPublicKey> Find(const std::string& id) const;
  // Keeps the key found for `id`.
  void Keep(const std::string& id, const platform::RankPublicKey& key);

 private:
  const size_t capacity_;
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::string, platform::RankPublicKey> keys_;  // under mutex_
};

}  // namespace tam::rankd
