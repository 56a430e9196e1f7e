/*
 * Grants or refuses attempts from a token bucket per address, which starts full and refills with
 * the time passed, all under one mutex.
 */
#include "rankd/rate_limiter.h"

#include <algorithm>

namespace tam::rankd {
namespace {
constexpr size_t kMaxAddresses = 100000;  // beyond this, full buckets are forgotten
}

bool RateLimiter::Allow(const std::string& address, int64_t now_ms) {
  if (per_minute_ <= 0) return true;
  const double capacity = per_minute_;
  const double per_ms = capacity / 60000.0;
  std::lock_guard lock(mutex_);
  if (buckets_.size() > kMaxAddresses) {
    // A bucket that would be full by now acts just like a missing one, so dropping it changes no
    // answer.
    std::erase_if(buckets_, [&](const auto& entry) {
      return entry.second.tokens + (now_ms - entry.second.last_ms) * per_ms >= capacity;
    });
  }
  auto [it, fresh] = buckets_.try_emplace(address, Bucket{capacity, now_ms});
  Bucket& bucket = it->second;
  if (!fresh) {
    // At 60 per minute, 500 ms give back half a token.
    bucket.tokens = std::min(capacity, bucket.tokens + (now_ms - bucket.last_ms) * per_ms);
    bucket.last_ms = now_ms;
  }
  if (bucket.tokens < 1.0) return false;
  bucket.tokens -= 1.0;
  return true;
}

}  // namespace tam::rankd
