#include "results/rank_sender.h"

#include "platform/http_get.h"
#include "platform/trace.h"

namespace tam {
namespace {

enum Failure { kNone, kBadId, kNoServer, kUnreachable, kRefused };

}  // namespace

RankSender::~RankSender() { Join(); }

void RankSender::Join() {
  if (worker_.joinable()) worker_.join();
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

bool RankSender::Start(const std::string& host, const RankQueryFields& fields, const std::string& password) {
  if (Busy()) return false;
  Join();
  http_status_ = 0;
  failure_ = kNone;
  if (!IsValidHost(host)) {
    failure_ = kNoServer;
    phase_ = Phase::kFailed;
    return true;
  }
  phase_ = Phase::kBuilding;
  worker_ = std::thread([this, host, fields, password] {
    const std::optional<std::string> query = BuildRankQueryNow(fields, password);
    if (!query) {
      failure_ = kBadId;
      phase_ = Phase::kFailed;
      return;
    }
    phase_ = Phase::kPosting;
    const platform::HttpGetResult got = platform::HttpGet(RequestUrl(host, *query), kAgent, kTimeoutSeconds);
    if (!got.answered) {
      platform::Trace("Ranking: the server cannot be reached (%s)\n", got.error.c_str());
      failure_ = kUnreachable;
      phase_ = Phase::kFailed;
      return;
    }
    http_status_ = got.status;
    platform::Trace("Ranking: the server answered %ld\n", got.status);
    if (got.status == 200) {
      phase_ = Phase::kSucceeded;
    } else {
      failure_ = kRefused;
      phase_ = Phase::kFailed;
    }
  });
  return true;
}

bool RankSender::PasswordRefused() const { return failure_.load() == kRefused && http_status_.load() == 401; }

std::string RankSender::FailureText() const {
  switch (failure_.load()) {
    case kBadId: return "Invalid ID";
    case kNoServer: return "No Ranking Server Set";
    case kUnreachable: return "Server Not Reachable";
    case kRefused:
      switch (http_status_.load()) {
        case 401: return "Refused: Wrong Password";
        case 403: return "Refused: Unknown ID/Time";
        case 409: return "Refused: Sent Already";
        case 429: return "Refused: Too Many Tries";
        default: return "Refused by Server (" + std::to_string(http_status_.load()) + ")";
      }
    default: return "";
  }
}

}  // namespace tam
