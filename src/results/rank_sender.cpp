#include "results/rank_sender.h"

#include <optional>

#include "platform/http_get.h"
#include "platform/trace.h"
#include "results/rank_registration.h"
#include "results/ranking_store.h"

namespace tam {
namespace {

enum Failure { kNone, kBadId, kNoServer, kUnreachable, kRefused, kNoKeys, kRegistrationRefused, kNotWritten };

}  // namespace

// Runs one job on its worker thread. It reports only through the job's state, and passes the
// hold and looks at the cancel at each step, so a cancelled job ends without writing anything
// further; the sender may have gone on to the next job meanwhile.
class RankSender::Worker {
 public:
  Worker(Job& job, const Hold& hold, std::mutex& record_file) : job_(job), hold_(hold), record_file_(record_file) {}

  void Send(const RankHost& host, const RankQueryFields& fields, const std::string& password) {
    if (CancelledAt(Step::kBuild)) return SendStopped("score");
    if (!IsValidRankId(fields.id)) return Fail(kBadId);
    const std::optional<platform::RankKeyPair> keys =
        platform::DeriveRankKeyPair(password, platform::RankSaltOf(host.name, fields.id));
    if (!keys) return Fail(kNoKeys);
    long status = Post(host, fields, *keys);
    if (status == 404) {
      // The server does not know the ID: the first send with it registers it.
      if (!RegisterId(host, fields.id, *keys)) return;
      job_.registered = true;
      status = Post(host, fields, *keys);
    }
    if (status == 0) return;
    job_.http_status = status;
    if (status == 200) return Enter(Phase::kSucceeded);
    Fail(kRefused);
  }

  void Record(const std::string& server_name, const RankQueryFields& fields, const std::string& password,
              const std::string& record_path) {
    if (CancelledAt(Step::kBuild)) return RecordStopped();
    if (!IsValidRankId(fields.id)) return Fail(kBadId);
    const std::optional<platform::RankKeyPair> keys =
        platform::DeriveRankKeyPair(password, platform::RankSaltOf(server_name, fields.id));
    if (!keys) return Fail(kNoKeys);
    const std::optional<std::string> query = BuildRankQueryNow(fields, server_name, keys->secret_key);
    if (!query) return Fail(kBadId);
    if (CancelledAt(Step::kWrite)) return RecordStopped();
    // The last look at the cancel and the write are one step for every record of this sender.
    std::lock_guard lock(record_file_);
    if (job_.cancelled) return RecordStopped();
    RankingStore store;
    store.Open(record_path);
    store.AddRecord(fields.song_size, fields.score, fields.song_codes[0], fields.song_codes[1], fields.song_codes[2],
                    *query);
    if (!store.Save(record_path)) {
      platform::Trace("Ranking record: the score could not be written\n");
      return Fail(kNotWritten);
    }
    Enter(Phase::kSucceeded);
  }

 private:
  // Passes the hold at `step`, then looks whether the job was cancelled meanwhile.
  bool CancelledAt(Step step) {
    if (hold_) hold_(step);
    return job_.cancelled.load();
  }
  void Enter(Phase phase) { job_.phase = phase; }
  void Fail(int failure) {
    job_.failure = failure;
    Enter(Phase::kFailed);
  }
  // The traces of a cancelled job: how far it got.
  static void SendStopped(const char* what) {
    platform::Trace("Ranking: a cancelled send stopped before its %s left\n", what);
  }
  static void RecordStopped() { platform::Trace("Ranking: a cancelled record stopped before it was written\n"); }

  // One request of a send (`what` it carries: "score" or "registration"): made only if the job
  // is not cancelled before it connects and again just before it is written; given up while it
  // waits once the job is cancelled. nullopt when cancelled.
  template <typename MakeRequest>
  std::optional<platform::HttpGetResult> Request(const char* what, MakeRequest make_request) {
    if (CancelledAt(Step::kConnect)) {
      SendStopped(what);
      return std::nullopt;
    }
    bool written = false;
    platform::HttpGetControl control;
    control.write_request = [&] { return written = !CancelledAt(Step::kRequest); };
    control.give_up = [&] { return job_.cancelled.load(); };
    platform::HttpGetResult got = make_request(control);
    if (!job_.cancelled) return got;
    // A request already written may be on the server: a score then counts, a registration
    // keeps the ID for these keys.
    if (written) platform::Trace("Ranking: a cancelled send had left already (its %s); the server may have it\n", what);
    else SendStopped(what);
    return std::nullopt;
  }

  // Sends one query signed with `keys`; the answer's status, 0 when there is none (the failure
  // set, or cancelled).
  long Post(const RankHost& host, const RankQueryFields& fields, const platform::RankKeyPair& keys) {
    Enter(Phase::kPosting);
    const std::optional<std::string> query = BuildRankQueryNow(fields, host.name, keys.secret_key);
    if (!query) return Fail(kBadId), 0;
    const std::string url = RequestUrl(host, *query);
    const std::optional<platform::HttpGetResult> got = Request("score", [&](const platform::HttpGetControl& control) {
      return platform::HttpGet(url, kAgent, kTimeoutSeconds, control);
    });
    if (!got) return 0;
    if (!got->answered) {
      platform::Trace("Ranking: the server cannot be reached (%s)\n", got->error.c_str());
      return Fail(kUnreachable), 0;
    }
    platform::Trace("Ranking: the server answered %ld\n", got->status);
    return got->status;
  }

  // Registers `id` with `keys` at `host`; false (the failure set, or cancelled) unless the
  // server took it.
  bool RegisterId(const RankHost& host, const std::string& id, const platform::RankKeyPair& keys) {
    Enter(Phase::kRegistering);
    const std::string url = host.base_url + std::string(kRankRegisterPath);
    const std::string form = RankRegistrationForm(id, platform::RankSaltOf(host.name, id), keys.public_key);
    const std::optional<platform::HttpGetResult> got =
        Request("registration", [&](const platform::HttpGetControl& control) {
          return platform::HttpPostForm(url, form, kAgent, kTimeoutSeconds, control);
        });
    if (!got) return false;
    if (!got->answered) {
      platform::Trace("Ranking: the server cannot be reached to register (%s)\n", got->error.c_str());
      Fail(kUnreachable);
      return false;
    }
    platform::Trace("Ranking: the server answered %ld to the registration of a new ID\n", got->status);
    if (got->status == 201) return true;
    job_.http_status = got->status;
    Fail(kRegistrationRefused);
    return false;
  }

  Job& job_;
  const Hold& hold_;
  std::mutex& record_file_;
};

RankSender::~RankSender() {
  Cancel();
  for (Dropped& d : dropped_) d.thread.join();
}

std::string RankSender::RequestUrl(const RankHost& host, const std::string& query) {
  return host.base_url + kPath + query;
}

void RankSender::JoinEndedDropped() {
  std::erase_if(dropped_, [](Dropped& d) {
    if (!d.job->ended) return false;
    d.thread.join();
    return true;
  });
}

void RankSender::NewJob() {
  JoinEndedDropped();
  if (worker_.joinable()) worker_.join();  // the last job has ended: it is not busy
  job_ = std::make_shared<Job>();
}

void RankSender::Launch(std::function<void(Worker&)> run) {
  // The worker keeps its own share of the job and its own copy of the hold; the record file's
  // lock is the sender's, which outlives every worker.
  worker_ = std::thread([job = job_, hold = hold_, run = std::move(run), &record_file = record_file_] {
    Worker worker(*job, hold, record_file);
    run(worker);
    job->ended = true;
  });
}

bool RankSender::Start(const std::string& host, const RankQueryFields& fields, const std::string& password) {
  if (Busy()) return false;
  NewJob();
  const std::optional<RankHost> server = ParseRankHost(host);
  if (!server) {
    job_->failure = kNoServer;
    job_->phase = Phase::kFailed;
    return true;
  }
  Launch([server = *server, fields, password](Worker& worker) { worker.Send(server, fields, password); });
  return true;
}

bool RankSender::StartRecord(const std::string& host, const RankQueryFields& fields, const std::string& password,
                             const std::string& record_path) {
  if (Busy()) return false;
  NewJob();
  const std::optional<RankHost> server = ParseRankHost(host);
  const std::string name = server ? server->name : std::string();
  Launch([name, fields, password, record_path](Worker& worker) { worker.Record(name, fields, password, record_path); });
  return true;
}

void RankSender::Cancel() {
  if (!job_) return;
  job_->cancelled = true;
  if (worker_.joinable()) dropped_.push_back({job_, std::move(worker_)});
  job_.reset();
}

bool RankSender::PasswordRefused() const { return job_ && job_->failure == kRefused && job_->http_status == 401; }

std::string RankSender::FailureText() const {
  if (!job_) return "";
  const long status = job_->http_status.load();
  switch (job_->failure.load()) {
    case kBadId: return "Invalid ID";
    case kNoServer: return "No Ranking Server Set";
    case kUnreachable: return "Server Not Reachable";
    case kNoKeys: return "Cannot Sign the Score";
    case kNotWritten: return "Cannot Write Ranking.dat";
    case kRegistrationRefused:
      switch (status) {
        case 409: return "Refused: ID Taken";
        case 421: return "Refused: Not This Server's Name";
        case 429: return "Refused: Too Many Tries";
        default: return "Registration Refused (" + std::to_string(status) + ")";
      }
    case kRefused:
      switch (status) {
        case 401: return "Refused: Wrong Password";
        case 403: return "Refused: Check the Clock";
        case 404: return "Refused: Unknown ID";
        case 409: return "Refused: Sent Already";
        case 410: return "Refused: Renew the Old ID";
        case 422: return "Refused: Too Many New Songs";
        case 426: return "Refused: Old Version";
        case 429: return "Refused: Too Many Tries";
        default: return "Refused by Server (" + std::to_string(status) + ")";
      }
    default: return "";
  }
}

}  // namespace tam
