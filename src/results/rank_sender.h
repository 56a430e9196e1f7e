#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/rank_crypto.h"
#include "results/rank_host.h"
#include "results/rank_query.h"

namespace tam {

// Sends one ranking query, or records one, off the frame loop: a worker thread derives the
// player's keys for the server (a password hash, about a tenth of a second) and signs the
// query, then either sends GET <host>/rank/ranking.asp?rank=<query> with the agent
// "TamRanking" and a 10-second limit per request, or adds the query to the ranking record
// file. A send whose ID the server does not know (404) registers the ID
// (results/rank_registration.h) and sends again. The frame loop polls the phase each frame.
//
// A job can be cancelled at any step: its worker is told to drop it and stops before its next
// request is written (only a request already written, waiting for its answer, can no longer be
// taken back) or before the record is written, and the next job starts at once while the
// dropped one ends by itself.
class RankSender {
 public:
  enum class Phase { kIdle, kBuilding, kPosting, kRegistering, kSucceeded, kFailed };
  static constexpr long kTimeoutSeconds = 10;
  static constexpr const char* kAgent = "TamRanking";
  static constexpr const char* kPath = "/rank/ranking.asp?rank=";

  // The points of a job where its worker passes the hold (SetHold) and then looks whether the
  // job was cancelled: before it derives the keys and builds the query (kBuilding, sends and
  // records alike); for each request (the score, the registration of a new ID in kRegistering,
  // the score again after it) before it connects and once connected, just before the request is
  // written; for a record, just before the file is written.
  enum class Step { kBuild, kConnect, kRequest, kWrite };
  using Hold = std::function<void(Step)>;

  RankSender() = default;
  ~RankSender();  // cancels a job in flight and waits for the workers to end (about a second)
  RankSender(const RankSender&) = delete;
  RankSender& operator=(const RankSender&) = delete;

  // The request URL for the server `host` and `query`.
  static std::string RequestUrl(const RankHost& host, const std::string& query);

  // Starts a send of `fields` signed with the keys of `password` to the server of `host` (the
  // RANKHOST setting); false (nothing started) while a job is in flight. A `host` that is not
  // a server's address fails at once ("No Ranking Server Set").
  bool Start(const std::string& host, const RankQueryFields& fields, const std::string& password);
  // Starts a record of the same query in the ranking record file at `record_path`, signed for
  // the server of `host` (for none when `host` names none: such a record is kept, and no
  // server takes it); false while a job is in flight. Never touches the network.
  bool StartRecord(const std::string& host, const RankQueryFields& fields, const std::string& password,
                   const std::string& record_path);
  // Drops the job in flight (nothing when there is none): the sender is idle at once.
  void Cancel();
  Phase Current() const { return job_ ? job_->phase.load() : Phase::kIdle; }
  bool Busy() const {
    const Phase p = Current();
    return p == Phase::kBuilding || p == Phase::kPosting || p == Phase::kRegistering;
  }
  // This send registered its ID with the server before sending the score again.
  bool Registered() const { return job_ && job_->registered.load(); }
  // After kFailed: a short text for the dialog (no secrets); the HTTP status when the server
  // answered (0 when it did not).
  std::string FailureText() const;
  long HttpStatus() const { return job_ ? job_->http_status.load() : 0; }
  // After kFailed: the server refused the password of the score (it answered 401), also when
  // the send had registered the ID first.
  bool PasswordRefused() const;
  // Tests hold a job at its steps with `hold` (called on the worker; it may wait); jobs started
  // afterwards pass it.
  void SetHold(Hold hold) { hold_ = std::move(hold); }

 private:
  // What one job's worker reports. The worker shares it, so a cancelled job can end after the
  // sender has gone on to the next one.
  struct Job {
    std::atomic<Phase> phase{Phase::kBuilding};
    std::atomic<long> http_status{0};
    std::atomic<int> failure{0};  // what failed: see FailureText
    std::atomic<bool> registered{false};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> ended{false};
  };
  struct Dropped {
    std::shared_ptr<Job> job;
    std::thread thread;
  };
  // The worker's side of a job: its state, its hold, and whether it was cancelled at a step.
  class Worker;

  // Makes a new job the one followed, once the workers that ended are joined.
  void NewJob();
  // Starts `run` on the new job's worker.
  void Launch(std::function<void(Worker&)> run);
  void JoinEndedDropped();

  Hold hold_;
  std::shared_ptr<Job> job_;      // the job followed now; none: idle
  std::thread worker_;            // its worker
  std::vector<Dropped> dropped_;  // cancelled jobs whose workers may still run
  // Held by a record's worker from its last look at the cancel to the end of the write, so a
  // later record reads the file only once an earlier one is in it. The sender outlives every
  // worker (the destructor joins them).
  std::mutex record_file_;
};

}  // namespace tam
