// Load on tambala-rankd: accepted score queries per second on loopback and their latency
// (p50, p99), every query's Ed25519 signature checked by the server, with SQLite and with
// PostgreSQL, at 8 and 64 connections, with and without 200 slow connections beside them (each
// sends a request header one byte a second). The same load on a minimal cpp-httplib "hello"
// server this benchmark runs itself gives what the HTTP library can do on this machine: the
// ratio is the figure. It checks that it measured what it says: every answer counted is
// "accepted" (or "hello"), and the stored best scores are the ones sent. Also what the game
// spends on its side: deriving a player's keys from the password (Argon2id, once per send or
// record) and signing a query. Starts its own server processes (and PostgreSQL in a temporary
// folder, as nobody when run as root) through the tests' harness.
//   rankd_load [--queries N] [--connections C[,C...]] [--players P] [--backend sqlite|postgres|both]
//              [--slow S] [--seconds T] [--server PATH-OF-TAMBALA-RANKD]
#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/rank_crypto.h"
#include "rankd/support/rankd_harness.h"
#include "results/rank_query.h"
#include "results/rank_registration.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
  int queries = 20000;
  std::vector<int> connections = {8, 64};
  int players = 8;
  int slow = 200;
  double seconds = 20;  // no run takes longer: what is not answered by then counts as unanswered
  std::string backend = "both";
  std::string server = TAMBALA_RANKD_PATH;  // another build's, to compare on the same machine at once
};

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// What one load run saw.
struct Outcome {
  int answered_as_expected = 0;
  int refused = 0;      // answered otherwise
  int unanswered = 0;   // no answer within the client's timeout, or not sent before the deadline
  std::string first_refusal;  // the status and text of the first refused answer
  double seconds = 0;
  std::vector<double> latencies_ms;  // of the answers as expected
};

// `count` connections to 127.0.0.1:`port`, each sending a request's header one byte a second
// (never finishing it) until the object goes: clients on slow links, or patient attackers.
class SlowClients {
 public:
  SlowClients(int port, int count) {
    if (count <= 0) return;
    for (int i = 0; i < count; ++i) {
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      if (fd < 0) break;
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);  // in progress is fine
      fds_.push_back(fd);
    }
    thread_ = std::thread([this] { Drip(); });
  }
  ~SlowClients() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    for (int fd : fds_) close(fd);
  }
  SlowClients(const SlowClients&) = delete;
  SlowClients& operator=(const SlowClients&) = delete;

 private:
  void Drip() {
    static const std::string kHeader = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    size_t sent = 0;
    std::unique_lock lock(mutex_);
    while (!stop_) {
      const char byte = sent < kHeader.size() ? kHeader[sent] : 'a';
      for (int fd : fds_) (void)!send(fd, &byte, 1, MSG_NOSIGNAL);
      ++sent;
      wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stop_; });
    }
  }

  std::vector<int> fds_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
};

// A signed query: its path, and the chart and player whose best score it may be.
struct LoadQuery {
  std::string path;
  std::string best_key;  // song code "/" ID
  int32_t score = 0;
};

// Sends every query of `queries` once over `connections` keep-alive connections to `port`,
// beside `slow` slow connections; an answer counts when its status is 200 and its body
// `expected` (`answered[i]` set). Every connection is made (and answers once) before the clock
// starts: what is measured is serving, not a storm of connects into the listen backlog.
Outcome Drive(int port, const std::vector<LoadQuery>& queries, int connections, int slow, double seconds,
              const std::string& expected, std::vector<char>& answered) {
  answered.assign(queries.size(), 0);
  SlowClients slow_clients(port, slow);
  if (slow > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // let them take their places
  std::atomic<size_t> next{0};
  std::vector<Outcome> per(connections);
  std::mutex start_mutex;
  std::condition_variable start_signal;
  int ready = 0;
  bool started = false;
  Clock::time_point start, deadline;
  std::vector<std::thread> threads;
  for (int c = 0; c < connections; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_connection_timeout(5, 0);
      client.set_read_timeout(5, 0);
      (void)client.Get("/warm-up");  // answered 404 (or not at all, beside the slow ones)
      {
        std::unique_lock lock(start_mutex);
        if (++ready == connections) {
          start = Clock::now();
          deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
          started = true;
          start_signal.notify_all();
        }
        start_signal.wait(lock, [&] { return started; });
      }
      Outcome& o = per[c];
      for (size_t i = next++; i < queries.size(); i = next++) {
        if (Clock::now() > deadline) {
          ++o.unanswered;
          continue;
        }
        const auto t0 = Clock::now();
        auto res = client.Get(queries[i].path.c_str());
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (!res) {
          ++o.unanswered;
        } else if (res->status == 200 && res->body == expected) {
          ++o.answered_as_expected;
          o.latencies_ms.push_back(ms);
          answered[i] = 1;
        } else {
          if (o.refused++ == 0) o.first_refusal = std::to_string(res->status) + " " + res->body.substr(0, 80);
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  Outcome all;
  all.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (auto& o : per) {
    all.answered_as_expected += o.answered_as_expected;
    all.refused += o.refused;
    all.unanswered += o.unanswered;
    if (all.first_refusal.empty()) all.first_refusal = o.first_refusal;
    all.latencies_ms.insert(all.latencies_ms.end(), o.latencies_ms.begin(), o.latencies_ms.end());
  }
  std::sort(all.latencies_ms.begin(), all.latencies_ms.end());
  return all;
}

// Prints one run; answers its answers as expected a second.
double Report(const std::string& name, int connections, int slow, const Outcome& o) {
  const auto& l = o.latencies_ms;
  auto at = [&](double q) { return l.empty() ? 0.0 : l[std::min(l.size() - 1, size_t(q * l.size()))]; };
  const double rate = o.answered_as_expected / o.seconds;
  std::printf("%-10s %3d conns %3d slow: %6d answered, %7.0f /s, p50 %7.2f ms, p99 %7.2f ms, max %7.2f ms, "
              "refused %d, unanswered %d\n",
              name.c_str(), connections, slow, o.answered_as_expected, rate, at(0.50), at(0.99),
              l.empty() ? 0.0 : l.back(), o.refused, o.unanswered);
  if (!o.first_refusal.empty()) {
    std::string text = o.first_refusal;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::printf("           first refused: %s\n", text.c_str());
  }
  std::fflush(stdout);
  return rate;
}

// The minimal cpp-httplib server: "hello" to every GET, the same worker count as the ranking
// server's, keep-alive and no delayed ACK as the ranking server sets them.
class HelloServer {
 public:
  explicit HelloServer(int threads) {
    server_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server_.set_keep_alive_max_count(1000);
    server_.set_tcp_nodelay(true);
    server_.set_read_timeout(10, 0);
    server_.set_write_timeout(10, 0);
    server_.Get(".*", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~HelloServer() {
    server_.stop();
    thread_.join();
  }
  int Port() const { return port_; }

 private:
  httplib::Server server_;
  int port_ = -1;
  std::thread thread_;
};

// The signed queries of `players` registered players, `count` in all, over 20 charts.
std::vector<LoadQuery> MakeQueries(const std::string& server_name, int players, int count, int round) {
  std::vector<LoadQuery> queries;
  queries.reserve(count);
  for (int p = 0; p < players; ++p) {
    const std::string id = "Load" + std::to_string(p);
    const auto& keys = tam::test::KeysFor(server_name, id, "loadpass1");
    for (int i = p; i < count; i += players) {
      tam::RankQueryFields f;
      f.id = id;
      f.score = static_cast<int32_t>((static_cast<int64_t>(i) + round * 104729LL) * 7919 % 1000000);  // no overflow
      f.song_size = 600;
      f.chart_sums = {static_cast<uint16_t>(i % 20), 1, 2, 3, 4, 5, 6};  // 20 charts
      f.percent = static_cast<uint16_t>(f.score / 10000);
      f.song_codes = {2004, 3, 15};
      f.time = Now();
      f.nonce = tam::platform::RandomRankNonce();
      f.title = "Starfield Run";
      f.artist = "Brasswood Studio";
      queries.push_back({"/rank/ranking.asp?rank=" + tam::BuildRankQuery(f, server_name, keys.secret_key).value(),
                         tam::RankSongCode(f) + "/" + id, f.score});
    }
  }
  // In the order a crowd sends them, not player by player.
  std::vector<LoadQuery> mixed(queries.size());
  const size_t per = (queries.size() + players - 1) / players;
  size_t k = 0;
  for (size_t j = 0; j < per; ++j)
    for (int p = 0; p < players; ++p)
      if (p * per + j < queries.size()) mixed[k++] = queries[p * per + j];
  mixed.resize(k);
  return mixed;
}

// Whether the server holds, for each chart and player, a best score at least the best of
// those it accepted, `best` (a chart's page lists 50, more than the players).
bool HoldsTheBestScores(httplib::Client& client, const std::map<std::string, int32_t>& best) {
  for (const auto& [key, score] : best) {
    const std::string code = key.substr(0, key.find('/'));
    const std::string id = key.substr(key.find('/') + 1);
    auto res = client.Get(("/api/song/" + code).c_str());
    const std::string row = "\"player\":\"" + id + "\",\"score\":";
    const size_t at = res && res->status == 200 ? res->body.find(row) : std::string::npos;
    if (at == std::string::npos || std::atol(res->body.c_str() + at + row.size()) < score) {
      std::fprintf(stderr, "the server does not hold %s's best score %d on %s\n", id.c_str(), score, code.c_str());
      return false;
    }
  }
  return true;
}

bool Measure(const char* name, const std::string& db, const Settings& s, const std::string& folder,
             std::map<std::string, double>& rates) {
  bool ok = true;
  int round = 0;
  for (int connections : s.connections) {
    tam::test::RankdProcess server(s.server);
    const std::string log = folder + "/" + name + "-" + std::to_string(connections) + "-rankd.log";
    // Every client here is on loopback, one address group: its cap on connections and each
    // ID's share of new songs a day would refuse what is measured.
    if (!server.Start(db, {"--query-rate", "0", "--register-rate", "0", "--no-request-log", "--threads",
                           std::to_string(connections), "--max-connections-per-address", "0",
                           "--new-songs-a-day", "0"},
                      log)) {
      std::fprintf(stderr, "%s: the server did not start:\n%s\n", name, tam::test::ReadWholeFile(log).c_str());
      return false;
    }
    httplib::Client setup("127.0.0.1", server.Port());
    const std::string server_name = server.DefaultName();
    for (int p = 0; p < s.players; ++p) {
      const std::string id = "Load" + std::to_string(p);
      const auto& keys = tam::test::KeysFor(server_name, id, "loadpass1");
      auto res = setup.Post("/rank/register",
                            tam::RankRegistrationForm(id, tam::platform::RankSaltOf(server_name, id), keys.public_key),
                            "application/x-www-form-urlencoded");
      if (!res || (res->status != 201 && res->status != 409)) return std::fprintf(stderr, "%s: register failed\n", name), false;
    }
    std::map<std::string, int32_t> best;
    for (int slow : {0, s.slow}) {
      const auto queries = MakeQueries(server_name, s.players, s.queries, round++);
      std::vector<char> answered;
      const Outcome o = Drive(server.Port(), queries, connections, slow, s.seconds, "accepted\n", answered);
      for (size_t i = 0; i < queries.size(); ++i) {
        if (!answered[i]) continue;
        int32_t& kept = best.try_emplace(queries[i].best_key, 0).first->second;
        kept = std::max(kept, queries[i].score);
      }
      rates[std::string(name) + "/" + std::to_string(connections) + "/" + std::to_string(slow)] =
          Report(name, connections, slow, o);
      // Beside slow connections no answer at all is a finding; a refusal is never one.
      if (o.refused > 0 || (slow == 0 && o.answered_as_expected == 0)) ok = false;
      if (s.slow == 0) break;
    }
    if (!HoldsTheBestScores(setup, best)) ok = false;
    // A database of an earlier round keeps its players: each round signs for its own server's
    // name, so the players are registered anew on a fresh database per connection count.
    if (db.find('=') == std::string::npos && db.find("://") == std::string::npos) {
      server.Stop();
      std::remove(db.c_str());
      std::remove((db + "-wal").c_str());
      std::remove((db + "-shm").c_str());
    }
  }
  return ok;
}

void MeasureHello(const Settings& s, std::map<std::string, double>& rates) {
  for (int connections : s.connections) {
    HelloServer hello(connections);
    // The same requests the ranking server gets (signed for a server name nobody checks here).
    const auto queries = MakeQueries("127.0.0.1:" + std::to_string(hello.Port()), s.players, s.queries, 0);
    for (int slow : {0, s.slow}) {
      std::vector<char> answered;
      const Outcome o = Drive(hello.Port(), queries, connections, slow, s.seconds, "hello", answered);
      rates["hello/" + std::to_string(connections) + "/" + std::to_string(slow)] = Report("hello", connections, slow, o);
      if (s.slow == 0) break;
    }
  }
}

// The game's side of a send: the key derivation (median of `rounds`) and a query's signing.
void MeasureGameSide(int rounds) {
  std::vector<double> derive_ms;
  std::optional<tam::platform::RankKeyPair> keys;
  for (int i = 0; i < rounds; ++i) {
    const auto t0 = Clock::now();
    keys = tam::platform::DeriveRankKeyPair("loadpass1", tam::platform::RankSaltOf("rank.example.org", "Player01"));
    derive_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(derive_ms.begin(), derive_ms.end());
  tam::RankQueryFields f;
  f.id = "Player01";
  f.title = "Starfield Run";
  f.artist = "Brasswood Studio";
  constexpr int kSigns = 2000;
  const auto t0 = Clock::now();
  size_t length = 0;
  for (int i = 0; i < kSigns; ++i) length += tam::BuildRankQueryNow(f, "rank.example.org", keys->secret_key)->size();
  const double sign_us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kSigns;
  std::printf("game side: key derivation (Argon2id, 64 MiB, 2 passes) median %.1f ms, min %.1f ms of %d; "
              "signing a query %.1f us (%zu characters)\n",
              derive_ms[derive_ms.size() / 2], derive_ms.front(), rounds, sign_us, length / kSigns);
  std::fflush(stdout);
}

std::vector<int> ReadList(const char* text) {
  std::vector<int> values;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) values.push_back(std::clamp(std::atoi(item.c_str()), 1, 256));
  return values;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--queries")) s.queries = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--connections")) s.connections = ReadList(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--players")) s.players = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--backend")) s.backend = argv[i + 1];
    else if (!std::strcmp(argv[i], "--slow")) s.slow = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--seconds")) s.seconds = std::atof(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--server")) s.server = argv[i + 1];
  }
  s.queries = std::max(1, s.queries);
  s.players = std::clamp(s.players, 1, 40);  // a chart's page lists 50: every player's best is checked on it
  s.slow = std::clamp(s.slow, 0, 1000);
  if (s.connections.empty()) s.connections = {8};
  tam::test::TempFolder folder("rankd-load");
  MeasureGameSide(9);
  std::map<std::string, double> rates;
  MeasureHello(s, rates);
  bool ok = true;
  std::vector<std::string> measured;
  if (s.backend != "postgres") {
    ok &= Measure("SQLite", folder.Path() + "/rank.db", s, folder.Path(), rates);
    measured.push_back("SQLite");
  }
  if (s.backend != "sqlite") {
    tam::test::PostgresInstance postgres;
    std::string why;
    if (!postgres.Start(&why)) {
      std::printf("PostgreSQL skipped: %s\n", why.c_str());
    } else {
      for (int connections : s.connections) {
        Settings one = s;
        one.connections = {connections};
        ok &= Measure("PostgreSQL", postgres.CreateDatabase("rank" + std::to_string(connections)), one,
                      folder.Path(), rates);
      }
      measured.push_back("PostgreSQL");
    }
  }
  for (const std::string& name : measured) {
    for (int connections : s.connections) {
      for (int slow : {0, s.slow}) {
        const std::string key = "/" + std::to_string(connections) + "/" + std::to_string(slow);
        const double hello = rates["hello" + key];
        std::printf("ratio %-10s / hello, %3d conns %3d slow: %.3f\n", name.c_str(), connections, slow,
                    hello > 0 ? rates[name + key] / hello : 0.0);
        if (s.slow == 0) break;
      }
    }
  }
  if (!ok) std::printf("NOT MEASURED AS SAID: some queries were refused, none was accepted without slow connections, "
                "or a best score accepted is not on the server\n");
  return ok ? 0 : 1;
}
