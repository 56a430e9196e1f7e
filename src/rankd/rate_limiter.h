#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tam::rankd {

// Attempts per address: a bucket of `per_minute` tokens for each address that refills evenly
// over a minute. A limit of 0 lets everything through. Safe to call from several threads.
class RateLimiter {
 public:
  explicit RateLimiter(int per_minute) : per_minute_(per_minute) {}

  // Whether `address` may make one more attempt at `now_ms` (milliseconds of a steady clock);
  // takes a token when it may.
  bool Allow(const std::string& address, int64_t now_ms);

 private:
  struct Bucket {
    double tokens = 0;
    int64_t last_ms = 0;
  };
  int per_minute_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace tam::rankd
