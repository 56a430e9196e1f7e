// tambala-rankd beside slow and idle clients: how long ordinary requests take (p50, p99, the
// longest) from 8 client threads on loopback while 200 connections from the same address send
// their headers a byte at a time or sit idle after a request, against the same load alone.
// The server admits every slow connection (no cap per address), the worst case for it.
//   rankd_slow_clients [--slow N] [--seconds S] [--clients C]
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "rankd/support/rankd_harness.h"
#include "rankd/support/raw_connection.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
  int slow = 200;
  int seconds = 4;
  int clients = 8;
};

struct Figures {
  size_t requests = 0;
  size_t failed = 0;
  double p50_ms = 0, p99_ms = 0, max_ms = 0;
};

// Ordinary requests from `clients` threads, each on its own kept-alive connection, for `seconds`.
Figures Load(int port, const Settings& s) {
  std::vector<std::vector<double>> times(s.clients);
  std::atomic<size_t> failed{0};
  const auto end = Clock::now() + std::chrono::seconds(s.seconds);
  std::vector<std::thread> threads;
  for (int c = 0; c < s.clients; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(30, 0);
      client.set_keep_alive(true);
      while (Clock::now() < end) {
        const auto start = Clock::now();
        auto res = client.Get("/api/songs");
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!res || res->status != 200) ++failed;
        times[c].push_back(ms);
      }
    });
  }
  for (auto& t : threads) t.join();
  std::vector<double> all;
  for (auto& t : times) all.insert(all.end(), t.begin(), t.end());
  std::sort(all.begin(), all.end());
  Figures f;
  f.requests = all.size();
  f.failed = failed;
  if (!all.empty()) {
    f.p50_ms = all[all.size() / 2];
    f.p99_ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    f.max_ms = all.back();
  }
  return f;
}

bool Run(const Settings& s, bool with_slow, const std::string& folder) {
  tam::test::RankdProcess server;
  const std::string log = folder + "/rankd.log";
  if (!server.Start(folder + "/rank.db", {"--no-request-log", "--max-connections-per-address", "0"}, log)) {
    std::fprintf(stderr, "the server did not start:\n%s\n", tam::test::ReadWholeFile(log).c_str());
    return false;
  }
  std::vector<std::unique_ptr<tam::test::RawConnection>> slow;
  std::atomic<bool> done{false};
  std::thread trickler;
  if (with_slow) {
    for (int i = 0; i < s.slow; ++i) {
      slow.push_back(std::make_unique<tam::test::RawConnection>(server.Port()));
      // Half send their headers a byte at a time, half sit idle after a request.
      slow.back()->Send(i % 2 ? "GET / HTTP/1.1\r\n" : "GET /api/songs HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    trickler = std::thread([&] {
      while (!done) {
        for (size_t i = 1; i < slow.size(); i += 2) slow[i]->Send("a");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  const Figures f = Load(server.Port(), s);
  done = true;
  if (trickler.joinable()) trickler.join();
  std::printf("%-28s %8zu requests (%zu failed), %7.0f a second, p50 %6.2f ms, p99 %6.2f ms, longest %7.1f ms\n",
              with_slow ? (std::to_string(s.slow) + " slow or idle beside").c_str() : "alone", f.requests,
              f.failed, f.requests / static_cast<double>(s.seconds), f.p50_ms, f.p99_ms, f.max_ms);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--slow")) s.slow = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--seconds")) s.seconds = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--clients")) s.clients = std::atoi(argv[i + 1]);
  }
  tam::test::TempFolder folder("rankd-slow-bench");
  std::printf("%d client threads on /api/songs for %d s:\n", s.clients, s.seconds);
  return Run(s, false, folder.Path()) && Run(s, true, folder.Path()) ? 0 : 1;
}
