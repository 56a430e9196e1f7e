// tambala-rankd: the ranking server (see --help and the README).
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <thread>

#include "rankd/rank_server.h"
#include "rankd/rank_store.h"
#include "rankd/rankd_options.h"

int main(int argc, char** argv) {
  using namespace tam::rankd;
  std::string error;
  const auto options = ParseRankdOptions(argc, argv, &error);
  if (!options) {
    std::fprintf(stderr, "tambala-rankd: %s\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(RankdHelp().c_str(), stdout);
    return 0;
  }
  // SIGINT and SIGTERM end the server cleanly; they are taken by one thread only.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // Every connection is a file: take all the files the system allows this process (the soft
  // limit is often 1024, below --max-connections and the database's own).
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  auto store = OpenRankStore(options->db, options->db_connections, &error);
  if (!store) {
    // The conninfo may hold a password: it is not repeated here.
    std::fprintf(stderr, "tambala-rankd: cannot open the %s database: %s\n",
                 IsPostgresSpec(options->db) ? "PostgreSQL" : "SQLite", error.c_str());
    return 1;
  }
  RankServer server(*options, *store);
  const int port = server.Bind();
  if (port < 0) {
    std::fprintf(stderr, "tambala-rankd: cannot listen on %s:%d%s\n", options->host.c_str(),
                 options->port,
                 options->tls_cert.empty() ? "" : " (or the certificate and key are not usable)");
    return 1;
  }
  std::printf("listening on %s:%d\n", options->host.c_str(), port);
  std::fflush(stdout);
  std::thread stopper([&] {
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    server.Stop();
  });
  const bool served = server.Serve();
  // Serving ended on a signal (the stopper is done) or failed (wake the stopper).
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return served ? 0 : 1;
}
