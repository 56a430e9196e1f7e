#include "results/rank_sender.h"

#include "platform/http_get.h"
#include "platform/trace.h"

namespace tam {
namespace {

enum Failure { kNone, kBadId, kNoServer, kUnreachable, kRefused };

// The trace of a cancelled send: whether its request had left (it may then be on the server).
void EndCancelled(bool request_left) {
  if (request_left) platform::Trace("Ranking: a cancelled send had left already; the server may have it\n");
  else platform::Trace("Ranking: a cancelled send stopped before its request left\n");
}

}  // namespace

RankSender::~RankSender() {
  Cancel();
  for (Dropped& d : dropped_) d.thread.join();
}

bool RankSender::IsValidHost(const std::string& host) {
  const bool http = host.rfind("http://", 0) == 0 && host.size() > 7;
  const bool https = host.rfind("https://", 0) == 0 && host.size() > 8;
  if (!http && !https) return false;
  for (char c : host)
    if (static_cast<unsigned char>(c) <= ' ' || c == '?' || c == '#') return false;
  return true;
}

std::string RankSender::RequestUrl(const std::string& host, const std::string& query) {
  std::string base = host;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + kPath + query;
}

void RankSender::JoinEndedDropped() {
  std::erase_if(dropped_, [](Dropped& d) {
    if (!d.job->ended) return false;
    d.thread.join();
    return true;
  });
}

bool RankSender::Start(const std::string& host, const RankQueryFields& fields, const std::string& password) {
  if (Busy()) return false;
  JoinEndedDropped();
  if (worker_.joinable()) worker_.join();  // the last send has ended: it is not busy
  job_ = std::make_shared<Job>();
  if (!IsValidHost(host)) {
    job_->failure = kNoServer;
    job_->phase = Phase::kFailed;
    return true;
  }
  worker_ = std::thread([job = job_, host, fields, password, hold = hold_] {
    Run(*job, host, fields, password, hold);
    job->ended = true;
  });
  return true;
}

void RankSender::Cancel() {
  if (!job_) return;
  job_->cancelled = true;
  if (worker_.joinable()) dropped_.push_back({job_, std::move(worker_)});
  job_.reset();
}

void RankSender::Run(Job& job, const std::string& host, const RankQueryFields& fields, const std::string& password,
                     const Hold& hold) {
  // Each step passes the hold first, then looks whether the send was cancelled meanwhile.
  auto cancelled_at = [&](Step step) {
    if (hold) hold(step);
    return job.cancelled.load();
  };
  if (cancelled_at(Step::kBuild)) return EndCancelled(false);
  const std::optional<std::string> query = BuildRankQueryNow(fields, password);
  if (!query) {
    job.failure = kBadId;
    job.phase = Phase::kFailed;
    return;
  }
  job.phase = Phase::kPosting;
  if (cancelled_at(Step::kConnect)) return EndCancelled(false);
  bool written = false;
  platform::HttpGetControl control;
  control.write_request = [&] { return written = !cancelled_at(Step::kRequest); };
  control.give_up = [&] { return job.cancelled.load(); };
  const platform::HttpGetResult got = platform::HttpGet(RequestUrl(host, *query), kAgent, kTimeoutSeconds, control);
  if (job.cancelled) return EndCancelled(written);
  if (!got.answered) {
    platform::Trace("Ranking: the server cannot be reached (%s)\n", got.error.c_str());
    job.failure = kUnreachable;
    job.phase = Phase::kFailed;
    return;
  }
  job.http_status = got.status;
  platform::Trace("Ranking: the server answered %ld\n", got.status);
  if (got.status == 200) {
    job.phase = Phase::kSucceeded;
  } else {
    job.failure = kRefused;
    job.phase = Phase::kFailed;
  }
}

bool RankSender::PasswordRefused() const { return job_ && job_->failure == kRefused && job_->http_status == 401; }

std::string RankSender::FailureText() const {
  if (!job_) return "";
  switch (job_->failure.load()) {
    case kBadId: return "Invalid ID";
    case kNoServer: return "No Ranking Server Set";
    case kUnreachable: return "Server Not Reachable";
    case kRefused:
      switch (job_->http_status.load()) {
        case 401: return "Refused: Wrong Password";
        case 403: return "Refused: Unknown ID/Time";
        case 409: return "Refused: Sent Already";
        case 429: return "Refused: Too Many Tries";
        default: return "Refused by Server (" + std::to_string(job_->http_status.load()) + ")";
      }
    default: return "";
  }
}

}  // namespace tam
