#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <thread>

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
class RankSender {
 public:
  enum class Phase { kIdle, kBuilding, kPosting, kRegistering, kSucceeded, kFailed };
  // Called on the worker as it enters each phase after kIdle, before the phase shows (tests
  // hold it there).
  using PhaseGate = std::function<void(Phase)>;
  static constexpr long kTimeoutSeconds = 10;
  static constexpr const char* kAgent = "TamRanking";
  static constexpr const char* kPath = "/rank/ranking.asp?rank=";

  RankSender() = default;
  ~RankSender();  // waits for a send in flight (at most the time limits)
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
  Phase Current() const { return phase_.load(); }
  bool Busy() const {
    const Phase p = Current();
    return p == Phase::kBuilding || p == Phase::kPosting || p == Phase::kRegistering;
  }
  // This send registered its ID with the server before sending the score.
  bool Registered() const { return registered_.load(); }
  // After kFailed: a short text for the dialog (no secrets); the HTTP status when the server
  // answered (0 when it did not).
  std::string FailureText() const;
  long HttpStatus() const { return http_status_.load(); }
  // Sets the gate the worker passes at each phase; only while no job is in flight.
  void SetPhaseGate(PhaseGate gate) { gate_ = std::move(gate); }

 private:
  void Join();
  void Enter(Phase phase);
  void Fail(int failure);
  // The worker's jobs.
  void SendJob(const RankHost& host, const RankQueryFields& fields, const std::string& password);
  void RecordJob(const std::string& server_name, const RankQueryFields& fields, const std::string& password,
                 const std::string& record_path);
  // Registers the ID of `fields` with `keys` at `host`; false (the failure set) when refused.
  bool RegisterId(const RankHost& host, const std::string& id, const platform::RankKeyPair& keys);
  // Sends one query signed with `keys`; the answer's status, 0 (the failure set) when none.
  long Post(const RankHost& host, const RankQueryFields& fields, const platform::RankKeyPair& keys);

  std::thread worker_;
  PhaseGate gate_;
  std::atomic<Phase> phase_{Phase::kIdle};
  std::atomic<long> http_status_{0};
  std::atomic<int> failure_{0};  // what failed: see FailureText
  std::atomic<bool> registered_{false};
};

}  // namespace tam
