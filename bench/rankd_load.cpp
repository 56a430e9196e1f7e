// Load on tambala-rankd: accepted score queries per second on loopback and their latency
// (p50, p99), every query's Ed25519 signature checked by the server, with SQLite and with
// PostgreSQL; and what the game spends on its side: deriving a player's keys from the password
// (Argon2id, once per send or record) and signing a query. Starts its own server processes (and
// PostgreSQL in a temporary folder, as nobody when run as root) through the tests' harness.
//   rankd_load [--queries N] [--connections C] [--players P] [--backend sqlite|postgres|both]
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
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
  int connections = 8;
  int players = 8;
  std::string backend = "both";
};

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool Measure(const char* name, const std::string& db, const Settings& s, const std::string& folder) {
  tam::test::RankdProcess server;
  const std::string log = folder + "/" + name + "-rankd.log";
  if (!server.Start(db, {"--query-rate", "0", "--register-rate", "0", "--no-request-log",
                         "--threads", std::to_string(s.connections)},
                    log)) {
    std::fprintf(stderr, "%s: the server did not start:\n%s\n", name, tam::test::ReadWholeFile(log).c_str());
    return false;
  }
  httplib::Client setup("127.0.0.1", server.Port());
  std::vector<std::string> queries;
  queries.reserve(s.queries);
  const std::string server_name = server.DefaultName();
  for (int p = 0; p < s.players; ++p) {
    const std::string id = "Load" + std::to_string(p);
    const auto& keys = tam::test::KeysFor(server_name, id, "loadpass1");
    auto res = setup.Post("/rank/register",
                          tam::RankRegistrationForm(id, tam::platform::RankSaltOf(server_name, id), keys.public_key),
                          "application/x-www-form-urlencoded");
    if (!res || res->status != 201) return std::fprintf(stderr, "%s: register failed\n", name), false;
    for (int i = p; i < s.queries; i += s.players) {
      tam::RankQueryFields f;
      f.id = id;
      f.score = (i * 7919) % 1000000;
      f.song_size = 600;
      f.chart_sums = {static_cast<uint16_t>(i % 20), 1, 2, 3, 4, 5, 6};  // 20 charts
      f.percent = static_cast<uint16_t>(f.score / 10000);
      f.song_codes = {2004, 3, 15};
      f.time = Now();
      f.nonce = tam::platform::RandomRankNonce();
      f.title = "Starfield Run";
      f.artist = "Brasswood Studio";
      queries.push_back("/rank/ranking.asp?rank=" + tam::BuildRankQuery(f, server_name, keys.secret_key).value());
    }
  }
  std::atomic<size_t> next{0};
  std::atomic<int> accepted{0}, refused{0};
  std::vector<std::vector<double>> latencies(s.connections);
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < s.connections; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", server.Port());
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      for (size_t i = next++; i < queries.size(); i = next++) {
        const auto t0 = Clock::now();
        auto res = client.Get(queries[i].c_str());
        latencies[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        (res && res->status == 200 ? accepted : refused)++;
      }
    });
  }
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  auto at = [&](double q) { return all.empty() ? 0.0 : all[std::min(all.size() - 1, size_t(q * all.size()))]; };
  std::printf("%-10s %6d queries, %2d connections: %7.0f accepted/s, p50 %6.2f ms, p99 %6.2f ms, "
              "max %6.2f ms, refused %d\n",
              name, accepted.load(), s.connections, accepted / seconds, at(0.50), at(0.99),
              all.empty() ? 0.0 : all.back(), refused.load());
  std::fflush(stdout);
  return refused == 0;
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

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--queries")) s.queries = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--connections")) s.connections = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--players")) s.players = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--backend")) s.backend = argv[i + 1];
  }
  s.queries = std::max(1, s.queries);
  s.connections = std::clamp(s.connections, 1, 256);
  s.players = std::clamp(s.players, 1, 100);
  tam::test::TempFolder folder("rankd-load");
  MeasureGameSide(9);
  bool ok = true;
  if (s.backend != "postgres") ok &= Measure("SQLite", folder.Path() + "/rank.db", s, folder.Path());
  if (s.backend != "sqlite") {
    tam::test::PostgresInstance postgres;
    std::string why;
    if (!postgres.Start(&why)) {
      std::printf("PostgreSQL skipped: %s\n", why.c_str());
    } else {
      ok &= Measure("PostgreSQL", postgres.CreateDatabase("rank"), s, folder.Path());
    }
  }
  return ok ? 0 : 1;
}
