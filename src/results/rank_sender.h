#pragma once
#include <atomic>
#include <string>
#include <thread>

#include "results/rank_query.h"

namespace tam {

// Sends one ranking query off the frame loop: a worker thread derives the key and builds the
// query (a password hash), then sends GET <host>/rank/ranking.asp?rank=<query> with the agent
// "TamRanking" and a 10-second limit. The frame loop polls the phase each frame.
class RankSender {
 public:
  enum class Phase { kIdle, kBuilding, kPosting, kSucceeded, kFailed };
  static constexpr long kTimeoutSeconds = 10;
  static constexpr const char* kAgent = "TamRanking";
  static constexpr const char* kPath = "/rank/ranking.asp?rank=";

  RankSender() = default;
  ~RankSender();  // waits for a send in flight (at most the time limit)
  RankSender(const RankSender&) = delete;
  RankSender& operator=(const RankSender&) = delete;

  // Whether `host` can be the ranking server: an http:// or https:// base URL.
  static bool IsValidHost(const std::string& host);
  // The request URL for `host` (a trailing '/' dropped) and `query`.
  static std::string RequestUrl(const std::string& host, const std::string& query);

  // Starts a send of `fields` proven with `password` to `host`; false (nothing started) while
  // a send is in flight.
  bool Start(const std::string& host, const RankQueryFields& fields, const std::string& password);
  Phase Current() const { return phase_.load(); }
  bool Busy() const { return Current() == Phase::kBuilding || Current() == Phase::kPosting; }
  // After kFailed: a short text for the dialog (no secrets); the HTTP status when the server
  // answered (0 when it did not).
  std::string FailureText() const;
  long HttpStatus() const { return http_status_.load(); }
  // After kFailed: the server refused the password (it answered 401).
  bool PasswordRefused() const;

 private:
  void Join();
  std::thread worker_;
  std::atomic<Phase> phase_{Phase::kIdle};
  std::atomic<long> http_status_{0};
  std::atomic<int> failure_{0};  // what failed: see FailureText
};

}  // namespace tam
