#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "results/rank_query.h"

namespace tam {

// Sends one ranking query off the frame loop: a worker thread derives the key and builds the
// query (a password hash), then sends GET <host>/rank/ranking.asp?rank=<query> with the agent
// "TamRanking" and a 10-second limit. The frame loop polls the phase each frame. A send can be
// cancelled at any step: its worker is told to drop it and stops before the request is written
// (only a request already written, waiting for its answer, can no longer be taken back), and
// the next send starts at once while the dropped one ends by itself.
class RankSender {
 public:
  enum class Phase { kIdle, kBuilding, kPosting, kSucceeded, kFailed };
  static constexpr long kTimeoutSeconds = 10;
  static constexpr const char* kAgent = "TamRanking";
  static constexpr const char* kPath = "/rank/ranking.asp?rank=";

  // The points of a send where its worker passes the hold (SetHold): before it builds the query
  // ("Initializing Internet.."), before it connects, and once connected, just before the
  // request is written (both "Posting Score..").
  enum class Step { kBuild, kConnect, kRequest };
  using Hold = std::function<void(Step)>;

  RankSender() = default;
  ~RankSender();  // cancels a send in flight and waits for the workers to end (about a second)
  RankSender(const RankSender&) = delete;
  RankSender& operator=(const RankSender&) = delete;

  // Whether `host` can be the ranking server: an http:// or https:// base URL.
  static bool IsValidHost(const std::string& host);
  // The request URL for `host` (a trailing '/' dropped) and `query`.
  static std::string RequestUrl(const std::string& host, const std::string& query);

  // Starts a send of `fields` proven with `password` to `host`; false (nothing started) while
  // a send is in flight.
  bool Start(const std::string& host, const RankQueryFields& fields, const std::string& password);
  // Drops the send in flight (nothing when there is none): the sender is idle at once.
  void Cancel();
  Phase Current() const { return job_ ? job_->phase.load() : Phase::kIdle; }
  bool Busy() const { return Current() == Phase::kBuilding || Current() == Phase::kPosting; }
  // After kFailed: a short text for the dialog (no secrets); the HTTP status when the server
  // answered (0 when it did not).
  std::string FailureText() const;
  long HttpStatus() const { return job_ ? job_->http_status.load() : 0; }
  // Tests hold a send at its steps with `hold` (called on the worker; it may wait); sends started
  // afterwards pass it.
  void SetHold(Hold hold) { hold_ = std::move(hold); }
  // After kFailed: the server refused the password (it answered 401).
  bool PasswordRefused() const;

 private:
  // What one send's worker reports. The worker shares it, so a cancelled send can end after the
  // sender has gone on to the next one.
  struct Job {
    std::atomic<Phase> phase{Phase::kBuilding};
    std::atomic<long> http_status{0};
    std::atomic<int> failure{0};  // what failed: see FailureText
    std::atomic<bool> cancelled{false};
    std::atomic<bool> ended{false};
  };
  struct Dropped {
    std::shared_ptr<Job> job;
    std::thread thread;
  };
  static void Run(Job& job, const std::string& host, const RankQueryFields& fields, const std::string& password,
                  const Hold& hold);
  void JoinEndedDropped();

  Hold hold_;
  std::shared_ptr<Job> job_;  // the send followed now; none: idle
  std::thread worker_;        // its worker
  std::vector<Dropped> dropped_;  // cancelled sends whose workers may still run
};

}  // namespace tam
