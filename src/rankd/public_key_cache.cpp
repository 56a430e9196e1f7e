/*
 * Finds keys under a shared lock, so lookups run side by side, and stores them under an exclusive
 * one.
 */
#include "rankd/public_key_cache.h"

#include <mutex>

namespace tam::rankd {

std::optional<platform::RankPublicKey> PublicKeyCache::Find(const std::string& id) const {
  std::shared_lock lock(mutex_);
  const auto found = keys_.find(id);
  if (found == keys_.end()) return std::nullopt;
  return found->second;
}

void PublicKeyCache::Keep(const std::string& id, const platform::RankPublicKey& key) {
  std::unique_lock lock(mutex_);
  // This also empties a full cache when id is already in it.
  if (keys_.size() >= capacity_) keys_.clear();
  keys_.insert_or_assign(id, key);
}

}  // namespace tam::rankd
