#include "rankd/rank_server.h"

#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/rank_crypto.h"
#include "rankd/address_group.h"
#include "rankd/connection_gate.h"
#include "rankd/form_fields.h"
#include "rankd/log_text.h"
#include "rankd/public_key_cache.h"
#include "rankd/rank_pages.h"
#include "rankd/rate_limiter.h"
#include "rankd/score_bounds.h"
#include "results/rank_host.h"
#include "results/rank_query.h"

namespace tam::rankd {
namespace {

constexpr int kTopRows = 50;
constexpr size_t kKnownKeys = 100000;  // players' keys kept in memory (32 bytes each)
constexpr size_t kMinPassword = 6;
constexpr size_t kMaxPassword = 32;
constexpr size_t kMaxBodyBytes = 4096;  // a registration form is far shorter
constexpr int kSongsPerPage = 50;
constexpr int kMaxPage = 100000;  // five million songs; deeper pages are not read
// What a query of an earlier version of the game gets: that game shows the status, a person
// reading the answer this.
constexpr const char* kOldVersionText = "Refused: Old Version (update the game to send scores)";

// What the request log says about a request beyond its line: set by the handler, read by the
// logger, which runs on the same worker thread right after it. Never a secret.
thread_local std::string t_log_note;
// Set when the HTTP library itself refused a request (malformed, too long, a body too large):
// the rest of it may still be unread, so the connection is closed after the answer.
thread_local bool t_close_after_answer = false;

// Wall clock time, because it is compared with the time in the client's query and stored in the
// database.
int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Monotonic time for the rate limiters, so setting the system clock does not disturb their
// counting.
int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The added newline means the body is never empty, which tells the error handler below to leave
// the answer alone.
void Text(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text + "\n", "text/plain; charset=utf-8");
}

// Spells out the ASCII ranges, so the result does not depend on the locale. Empty text passes, so
// callers must check the length themselves.
bool IsLettersAndDigits(const std::string& text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

}  // namespace

// The HTTP library's routing, handed each request by the ConnectionGate once it has arrived.
class RoutingServer : public httplib::Server {
 public:
  using httplib::Server::process_request;
};

// The request workers: as --threads says, or two for each processor core and at least 8 (a
// worker waits on the database as much as it computes).
int WorkerCount(int threads) {
  if (threads > 0) return threads;
  return std::max(8, 2 * static_cast<int>(std::thread::hardware_concurrency()));
}

class RankServerImpl {
 public:
  RankServerImpl(const RankdOptions& options, RankStore& store)
      : options_(options),
        store_(store),
        register_limit_(options.register_per_minute),
        query_limit_(options.query_per_minute),
        server_(options.tls_cert.empty()
                    ? std::unique_ptr<httplib::Server>(std::make_unique<RoutingServer>())
                    : std::make_unique<httplib::SSLServer>(options.tls_cert.c_str(),
                                                           options.tls_key.c_str())) {
    const int threads = WorkerCount(options.threads);
    server_->set_payload_max_length(kMaxBodyBytes);
    if (options.tls_cert.empty()) {
      // Plain HTTP: the gate holds the connections until each request is in whole.
      ConnectionLimits limits;
      limits.max_body_bytes = kMaxBodyBytes;
      limits.max_connections = options.max_connections;
      limits.max_per_address = options.max_connections_per_address;
      limits.loopback_uncapped = options.behind_proxy;
      auto* routing = static_cast<RoutingServer*>(server_.get());
      gate_ = std::make_unique<ConnectionGate>(limits, threads,
                                               [routing](RequestStream& stream, bool close, bool& client_closes) {
                                                 t_close_after_answer = false;
                                                 const bool kept =
                                                     routing->process_request(stream, close, client_closes, {});
                                                 return kept && !t_close_after_answer;
                                               });
    } else {
      // HTTPS itself: the HTTP library's own connections, each holding a worker while it reads.
      server_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
      server_->set_keep_alive_max_count(100);
      server_->set_tcp_nodelay(true);  // small answers go out at once, not after a delayed ACK
      server_->set_read_timeout(5, 0);
      server_->set_write_timeout(10, 0);
    }
    server_->Get("/rank/ranking.asp", [this](const auto& req, auto& res) { Query(req, res); });
    server_->Post("/rank/register", [this](const auto& req, auto& res) { Register(req, res); });
    server_->Get("/", [this](const auto& req, auto& res) { SongsPageRoute(req, res); });
    server_->Get("/api/songs", [this](const auto& req, auto& res) { SongsJsonRoute(req, res); });
    server_->Get(R"(/song/([0-9a-f]{44}))",
                [this](const auto& req, auto& res) { SongRoute(req, res, false); });
    server_->Get(R"(/api/song/([0-9a-f]{44}))",
                [this](const auto& req, auto& res) { SongRoute(req, res, true); });
    server_->set_error_handler([](const auto& req, auto& res) {
      if (!res.body.empty()) return;
      if (res.status != 404) t_close_after_answer = true;
      if (req.path.rfind("/api/", 0) == 0 || req.path.rfind("/rank/", 0) == 0 || res.status != 404) {
        Text(res, res.status, res.status == 404 ? "not found" : "error");
      } else {
        res.set_content(NotFoundPage("Nothing is found at this address."), "text/html; charset=utf-8");
      }
    });
    if (options.log_requests) {
      server_->set_logger([this](const auto& req, const auto& res) { Log(req, res); });
    }
  }

  // Whether the server can serve (a TLS server without a usable certificate and key cannot).
  bool Valid() const { return server_->is_valid(); }

  int Bind() {
    if (!Valid()) return -1;
    const int port = gate_ ? gate_->Bind(options_.host, options_.port)
                     : options_.port == 0
                         ? server_->bind_to_any_port(options_.host)
                         : (server_->bind_to_port(options_.host, options_.port) ? options_.port : -1);
    if (port > 0 && names_.empty()) names_.push_back(DefaultName(port));
    return port;
  }

  // The name of a server named by no --name: its address and port as a player would write them.
  std::string DefaultName(int port) const {
    std::string host = options_.host;
    if (host == "0.0.0.0" || host == "::") {
      char name[256] = {};
      host = gethostname(name, sizeof name - 1) == 0 && name[0] ? name : "localhost";
    }
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    const int scheme_port = options_.tls_cert.empty() ? 80 : 443;
    const std::string text = port == scheme_port ? host : host + ":" + std::to_string(port);
    return ParseRankServerName(text).value_or(text);
  }
  bool Serve() { return gate_ ? gate_->Serve() : server_->listen_after_bind(); }
  void Stop() {
    if (gate_) return gate_->Stop();
    server_->stop();
  }

 private:
  // The client's address: the socket's, or behind the proxy (a connection from this machine)
  // the last X-Forwarded-For entry, the one the proxy wrote; the entries before it are
  // whatever the client sent.
  std::string ClientAddress(const httplib::Request& req) const {
    if (options_.behind_proxy && IsLoopbackAddress(req.remote_addr) && req.has_header("X-Forwarded-For")) {
      const std::string list = req.get_header_value("X-Forwarded-For");
      const size_t comma = list.rfind(',');
      const std::string last = comma == std::string::npos ? list : list.substr(comma + 1);
      const size_t begin = last.find_first_not_of(" \t");
      if (begin == std::string::npos) return req.remote_addr;
      return last.substr(begin, last.find_last_not_of(" \t") + 1 - begin);
    }
    return req.remote_addr;
  }

  // What the rate limits count: the client's address group (one machine, one bucket).
  std::string LimitedAs(const httplib::Request& req) const { return AddressGroup(ClientAddress(req)); }

  void Query(const httplib::Request& req, httplib::Response& res) {
    if (!query_limit_.Allow(LimitedAs(req), SteadyMs())) {
      res.set_header("Retry-After", "60");
      return Text(res, 429, "too many queries from this address; try again later");
    }
    if (req.get_param_value_count("rank") != 1) {
      return Text(res, 400, "malformed query: one rank=... expected");
    }
    const std::string text = req.get_param_value("rank");
    if (text.size() > kRankQueryMaxLength) return Text(res, 414, "query too long");
    if (IsOldRankQuery(text)) return Text(res, 426, kOldVersionText);
    const auto query = ParseRankQuery(text);
    if (!query) return Text(res, 400, "malformed query");
    const RankQueryFields& f = query->fields;
    const std::string song = RankSongCode(f);
    t_log_note = "id=" + f.id + " song=" + song + " score=" + std::to_string(f.score);
    if (const std::string why = ImpossibleScoreReason(f); !why.empty()) return Text(res, 400, why);
    platform::RankPublicKey public_key;
    const auto known = public_keys_.Find(f.id);
    switch (known ? LookupResult::kFound : store_.FindPublicKey(f.id, public_key)) {
      case LookupResult::kFound:
        if (known) {
          public_key = *known;
        } else {
          public_keys_.Keep(f.id, public_key);
        }
        break;
      case LookupResult::kUnknown: return Text(res, 404, "unknown ID: register it first");
      case LookupResult::kOld:
        return Text(res, 410,
                    "this ID was registered by an earlier version: its owner renews it with POST /rank/register "
                    "(id and password, over HTTPS or on the server's machine)");
      case LookupResult::kFailed: return Text(res, 503, "database unavailable");
    }
    if (!SignedForThisServer(*query, public_key)) {
      return Text(res, 401,
                  "query not signed by this ID's key for this server (wrong password, changed query, or "
                  "made for another server)");
    }
    const int64_t now = NowSeconds();
    if (f.time < now - options_.window_seconds || f.time > now + options_.window_seconds) {
      return Text(res, 403, "query time outside the accepted window (check the clock)");
    }
    NewSongLimit new_songs;
    new_songs.new_songs = options_.new_songs_a_day;
    switch (store_.Submit(f, song, now - options_.window_seconds, now, new_songs)) {
      case SubmitResult::kAccepted: break;
      case SubmitResult::kReplayed: return Text(res, 409, "replayed query refused");
      case SubmitResult::kTooManyNewSongs:
        return Text(res, 422,
                    "this ID added " + std::to_string(options_.new_songs_a_day) +
                        " new songs in the last 24 hours; scores on songs already listed are taken");
      case SubmitResult::kFailed: return Text(res, 503, "database unavailable");
    }
    Text(res, 200, "accepted");
  }

  // Whether `query` is signed with `public_key` for one of this server's names.
  bool SignedForThisServer(const ParsedRankQuery& query, const platform::RankPublicKey& public_key) const {
    for (const std::string& name : names_)
      if (VerifyRankQuery(query, name, public_key)) return true;
    return false;
  }

  // A password registration is taken only where the password cannot be read on its way: over
  // TLS, from this machine, or from a proxy on this machine that took it over HTTPS.
  bool PasswordChannelIsSafe(const httplib::Request& req) const {
    return req.ssl != nullptr ||
           (IsLoopbackAddress(req.remote_addr) && (!options_.behind_proxy || !req.has_header("X-Forwarded-For") ||
                                                   req.get_header_value("X-Forwarded-Proto") == "https"));
  }

  void Register(const httplib::Request& req, httplib::Response& res) {
    if (!register_limit_.Allow(LimitedAs(req), SteadyMs())) {
      res.set_header("Retry-After", "60");
      return Text(res, 429, "too many registrations from this address; try again later");
    }
    auto form = ParseFormFields(req.body);
    if (!form || form->count("id") != 1) return Text(res, 400, "form fields id, salt and key expected");
    const std::string id = (*form)["id"];
    t_log_note = "id=" + (IsValidRankId(id) ? id : std::string("(invalid)"));
    if (form->count("password") == 1 && form->size() == 2) {
      std::string& password = (*form)["password"];
      RegisterWithPassword(req, id, password, res);
      std::fill(password.begin(), password.end(), '\0');
      return;
    }
    if (form->size() != 3 || form->count("salt") != 1 || form->count("key") != 1) {
      return Text(res, 400, "form fields id, salt and key expected");
    }
    if (!IsValidRankId(id)) return Text(res, 400, "ID: 1 to 32 letters or digits");
    const auto salt = platform::Base64UrlDecodeFixed<platform::kRankSaltBytes>((*form)["salt"]);
    const auto key = platform::Base64UrlDecodeFixed<platform::kRankPublicKeyBytes>((*form)["key"]);
    if (!salt || !key || !platform::IsUsableRankPublicKey(*key)) {
      return Text(res, 400, "salt: 16 bytes, key: an Ed25519 public key, both URL-safe base64");
    }
    if (!SaltOfThisServer(id, *salt)) {
      return Text(res, 421, "the salt is not this server's: name it " + names_.front() + " (RANKHOST http(s)://" +
                                names_.front() + ")");
    }
    switch (store_.Register(id, *salt, *key, NowSeconds())) {
      case RegisterResult::kRegistered: return Text(res, 201, "registered");
      case RegisterResult::kTaken: return Text(res, 409, "ID already registered");
      case RegisterResult::kFailed: return Text(res, 503, "database unavailable");
    }
  }

  // Whether `salt` is the salt of `id` on one of this server's names.
  bool SaltOfThisServer(const std::string& id, const platform::RankSalt& salt) const {
    for (const std::string& name : names_)
      if (platform::RankSaltOf(name, id) == salt) return true;
    return false;
  }

  // The tools' registration: the server derives the keys for its first name from the password
  // and keeps the public key. An ID registered by an earlier version is renewed when the
  // password is the one its old key was derived from.
  void RegisterWithPassword(const httplib::Request& req, const std::string& id, const std::string& password,
                            httplib::Response& res) {
    if (!PasswordChannelIsSafe(req)) {
      return Text(res, 403, "a password is taken over HTTPS or from this machine only; the game registers "
                            "with a public key from everywhere");
    }
    if (!IsValidRankId(id)) return Text(res, 400, "ID: 1 to 32 letters or digits");
    if (password.size() < kMinPassword || password.size() > kMaxPassword || !IsLettersAndDigits(password)) {
      return Text(res, 400, "password: 6 to 32 letters or digits");
    }
    platform::OldRankKey old_key;
    const LookupResult found = store_.FindOldKey(id, old_key);
    if (found == LookupResult::kFailed) return Text(res, 503, "database unavailable");
    if (found == LookupResult::kFound) return Text(res, 409, "ID already registered");
    const platform::RankSalt salt = platform::RankSaltOf(names_.front(), id);
    std::optional<platform::RankKeyPair> keys;
    std::optional<platform::OldRankKey> claimed;
    {
      // Argon2id takes 64 MiB: one derivation at a time.
      std::lock_guard lock(derive_mutex_);
      if (found == LookupResult::kOld) claimed = platform::DeriveOldRankKey(id, password);
      keys = platform::DeriveRankKeyPair(password, salt);
    }
    if (!keys || (found == LookupResult::kOld && !claimed)) return Text(res, 503, "cannot derive the key now");
    if (found == LookupResult::kUnknown) {
      switch (store_.Register(id, salt, keys->public_key, NowSeconds())) {
        case RegisterResult::kRegistered: return Text(res, 201, "registered");
        case RegisterResult::kTaken: return Text(res, 409, "ID already registered");
        case RegisterResult::kFailed: return Text(res, 503, "database unavailable");
      }
    }
    if (!platform::SameOldRankKey(*claimed, old_key.Bytes())) {
      return Text(res, 401, "not the password this ID was registered with");
    }
    switch (store_.Renew(id, old_key, salt, keys->public_key)) {
      case RenewResult::kRenewed: return Text(res, 200, "renewed: the ID takes queries of this version now");
      case RenewResult::kNotOld: return Text(res, 409, "ID already renewed");
      case RenewResult::kFailed: return Text(res, 503, "database unavailable");
    }
  }

  void SongsPageRoute(const httplib::Request& req, httplib::Response& res) { SongsRoute(req, res, false); }
  void SongsJsonRoute(const httplib::Request& req, httplib::Response& res) { SongsRoute(req, res, true); }

  // A page of the song list: ?page=N (from 1, the default), kSongsPerPage songs.
  void SongsRoute(const httplib::Request& req, httplib::Response& res, bool json) {
    int page = 1;
    if (req.has_param("page")) {
      const std::string text = req.get_param_value("page");
      const auto r = std::from_chars(text.data(), text.data() + text.size(), page);
      if (r.ec != std::errc() || r.ptr != text.data() + text.size() || page < 1 || page > kMaxPage) {
        return Text(res, 400, "page: a number from 1 to " + std::to_string(kMaxPage));
      }
    }
    if (ClientGone(res)) return;
    // One song more than the page shows tells whether a next page exists.
    auto songs = store_.Songs(static_cast<int64_t>(page - 1) * kSongsPerPage, kSongsPerPage + 1);
    if (!songs) return Text(res, 503, "database unavailable");
    if (ClientGone(res)) return;
    SongListPage list;
    list.page = page;
    list.has_next = songs->size() > static_cast<size_t>(kSongsPerPage);
    if (list.has_next) songs->resize(kSongsPerPage);
    if (json) return res.set_content(SongsJson(*songs, list), "application/json");
    res.set_content(SongsPage(*songs, list, JoinAddress()), "text/html; charset=utf-8");
  }

  // Whether the client of the request has closed its connection: nobody would read the page,
  // which is then neither read from the database nor made (499 in the log).
  static bool ClientGone(httplib::Response& res) {
    const RequestStream* stream = RequestStream::Current();
    if (!stream || !stream->ClientGone()) return false;
    res.status = 499;
    t_log_note = "client gone";
    return true;
  }

  void SongRoute(const httplib::Request& req, httplib::Response& res, bool json) {
    if (ClientGone(res)) return;
    const std::string code = req.matches[1];
    bool failed = false;
    const auto song = store_.Song(code, failed);
    if (failed) return Text(res, 503, "database unavailable");
    if (!song) {
      res.status = 404;
      if (json) return res.set_content("{\"error\":\"no scores for this song\"}\n", "application/json");
      return res.set_content(NotFoundPage("No scores for this song yet."), "text/html; charset=utf-8");
    }
    const auto rows = store_.TopScores(code, kTopRows);
    if (!rows) return Text(res, 503, "database unavailable");
    if (json) return res.set_content(SongJson(*song, *rows), "application/json");
    res.set_content(SongPage(*song, *rows, JoinAddress()), "text/html; charset=utf-8");
  }

  // The RANKHOST players write to join: this server's first name, with https:// when it serves
  // HTTPS itself or behind a proxy.
  std::string JoinAddress() const {
    return (options_.tls_cert.empty() && !options_.behind_proxy ? "http://" : "https://") + names_.front();
  }

  // One line per request: time, client, method, path without its query, status, and the note
  // the handler left (ID, song, score; never the query text, its tag or a password).
  void Log(const httplib::Request& req, const httplib::Response& res) {
    char when[32];
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &tm);
    // Every text from the client goes through LogText: the method, the path and, behind the
    // proxy, the address taken from X-Forwarded-For; the note holds client text too (an ID).
    // A request the library could not read has no address of its own yet: the connection's.
    const RequestStream* stream = RequestStream::Current();
    std::string client = ClientAddress(req);
    int port = 0;
    if (client.empty() && stream) stream->get_remote_ip_and_port(client, port);
    const std::string address = LogText(client, 64);
    const std::string method = LogText(req.method, 16);
    const std::string path = LogText(req.path, 120);
    const std::string note = LogText(t_log_note);
    std::lock_guard lock(log_mutex_);
    std::fprintf(stderr, "%s %s %s %s %d%s%s\n", when, address.c_str(), method.c_str(), path.c_str(),
                 res.status, note.empty() ? "" : " ", note.c_str());
    std::fflush(stderr);
    t_log_note.clear();
  }

  RankdOptions options_;
  RankStore& store_;
  std::vector<std::string> names_ = options_.names;  // set before serving, read-only after
  RateLimiter register_limit_;
  RateLimiter query_limit_;
  PublicKeyCache public_keys_{kKnownKeys};
  std::mutex derive_mutex_;
  std::mutex log_mutex_;
  std::unique_ptr<httplib::Server> server_;
  std::unique_ptr<ConnectionGate> gate_;  // plain HTTP only
};

RankServer::RankServer(const RankdOptions& options, RankStore& store)
    : impl_(std::make_unique<RankServerImpl>(options, store)) {}
// Defined here because unique_ptr can delete RankServerImpl only where the full class is known.
RankServer::~RankServer() = default;
int RankServer::Bind() { return impl_->Bind(); }
bool RankServer::Serve() { return impl_->Serve(); }
// Makes a running Serve return; main calls it from its signal thread.
void RankServer::Stop() { impl_->Stop(); }

}  // namespace tam::rankd
