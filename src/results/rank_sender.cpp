#include "results/rank_sender.h"

#include "platform/http_get.h"
#include "platform/trace.h"
#include "results/rank_registration.h"
#include "results/ranking_store.h"

namespace tam {
namespace {

enum Failure { kNone, kBadId, kNoServer, kUnreachable, kRefused, kNoKeys, kRegistrationRefused, kNotWritten };

}  // namespace

RankSender::~RankSender() { Join(); }

void RankSender::Join() {
  if (worker_.joinable()) worker_.join();
}

std::string RankSender::RequestUrl(const RankHost& host, const std::string& query) {
  return host.base_url + kPath + query;
}

void RankSender::Enter(Phase phase) {
  // The gate first: once the frame loop sees the last phase, the worker no longer uses the gate.
  if (gate_) gate_(phase);
  phase_ = phase;
}

void RankSender::Fail(int failure) {
  failure_ = failure;
  Enter(Phase::kFailed);
}

bool RankSender::Start(const std::string& host, const RankQueryFields& fields, const std::string& password) {
  if (Busy()) return false;
  Join();
  http_status_ = 0;
  failure_ = kNone;
  registered_ = false;
  const std::optional<RankHost> server = ParseRankHost(host);
  if (!server) {
    failure_ = kNoServer;
    phase_ = Phase::kFailed;
    return true;
  }
  phase_ = Phase::kBuilding;
  worker_ = std::thread([this, server = *server, fields, password] { SendJob(server, fields, password); });
  return true;
}

bool RankSender::StartRecord(const std::string& host, const RankQueryFields& fields, const std::string& password,
                             const std::string& record_path) {
  if (Busy()) return false;
  Join();
  http_status_ = 0;
  failure_ = kNone;
  registered_ = false;
  const std::optional<RankHost> server = ParseRankHost(host);
  const std::string name = server ? server->name : std::string();
  phase_ = Phase::kBuilding;
  worker_ = std::thread([this, name, fields, password, record_path] { RecordJob(name, fields, password, record_path); });
  return true;
}

void RankSender::SendJob(const RankHost& host, const RankQueryFields& fields, const std::string& password) {
  Enter(Phase::kBuilding);
  if (!IsValidRankId(fields.id)) return Fail(kBadId);
  const std::optional<platform::RankKeyPair> keys =
      platform::DeriveRankKeyPair(password, platform::RankSaltOf(host.name, fields.id));
  if (!keys) return Fail(kNoKeys);
  long status = Post(host, fields, *keys);
  if (status == 404) {
    // The server does not know the ID: the first send with it registers it.
    if (!RegisterId(host, fields.id, *keys)) return;
    registered_ = true;
    status = Post(host, fields, *keys);
  }
  if (status == 0) return;
  http_status_ = status;
  if (status == 200) return Enter(Phase::kSucceeded);
  Fail(kRefused);
}

long RankSender::Post(const RankHost& host, const RankQueryFields& fields, const platform::RankKeyPair& keys) {
  Enter(Phase::kPosting);
  const std::optional<std::string> query = BuildRankQueryNow(fields, host.name, keys.secret_key);
  if (!query) return Fail(kBadId), 0;
  const platform::HttpGetResult got = platform::HttpGet(RequestUrl(host, *query), kAgent, kTimeoutSeconds);
  if (!got.answered) {
    platform::Trace("Ranking: the server cannot be reached (%s)\n", got.error.c_str());
    return Fail(kUnreachable), 0;
  }
  platform::Trace("Ranking: the server answered %ld\n", got.status);
  return got.status;
}

bool RankSender::RegisterId(const RankHost& host, const std::string& id, const platform::RankKeyPair& keys) {
  Enter(Phase::kRegistering);
  const std::string form = RankRegistrationForm(id, platform::RankSaltOf(host.name, id), keys.public_key);
  const platform::HttpGetResult got =
      platform::HttpPostForm(host.base_url + std::string(kRankRegisterPath), form, kAgent, kTimeoutSeconds);
  if (!got.answered) {
    platform::Trace("Ranking: the server cannot be reached to register (%s)\n", got.error.c_str());
    Fail(kUnreachable);
    return false;
  }
  platform::Trace("Ranking: the server answered %ld to the registration of a new ID\n", got.status);
  if (got.status == 201) return true;
  http_status_ = got.status;
  Fail(kRegistrationRefused);
  return false;
}

void RankSender::RecordJob(const std::string& server_name, const RankQueryFields& fields,
                           const std::string& password, const std::string& record_path) {
  Enter(Phase::kBuilding);
  if (!IsValidRankId(fields.id)) return Fail(kBadId);
  const std::optional<platform::RankKeyPair> keys =
      platform::DeriveRankKeyPair(password, platform::RankSaltOf(server_name, fields.id));
  if (!keys) return Fail(kNoKeys);
  const std::optional<std::string> query = BuildRankQueryNow(fields, server_name, keys->secret_key);
  if (!query) return Fail(kBadId);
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

std::string RankSender::FailureText() const {
  switch (failure_.load()) {
    case kBadId: return "Invalid ID";
    case kNoServer: return "No Ranking Server Set";
    case kUnreachable: return "Server Not Reachable";
    case kNoKeys: return "Cannot Sign the Score";
    case kNotWritten: return "Cannot Write Ranking.dat";
    case kRegistrationRefused:
      switch (http_status_.load()) {
        case 409: return "Refused: ID Taken";
        case 421: return "Refused: Not This Server's Name";
        case 429: return "Refused: Too Many Tries";
        default: return "Registration Refused (" + std::to_string(http_status_.load()) + ")";
      }
    case kRefused:
      switch (http_status_.load()) {
        case 401: return "Refused: Wrong Password";
        case 403: return "Refused: Check the Clock";
        case 404: return "Refused: Unknown ID";
        case 409: return "Refused: Sent Already";
        case 410: return "Refused: Renew the Old ID";
        case 426: return "Refused: Old Version";
        case 429: return "Refused: Too Many Tries";
        default: return "Refused by Server (" + std::to_string(http_status_.load()) + ")";
      }
    default: return "";
  }
}

}  // namespace tam
