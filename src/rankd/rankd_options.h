#pragma once
#include <optional>
#include <string>
#include <vector>

namespace tam::rankd {

// What the command line of tambala-rankd sets.
struct RankdOptions {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: any free port (the port taken is printed)
  std::string db = "tambala-rank.db";
  int db_connections = 4;
  int threads = 0;  // 0: two per processor core, at least 8
  int max_connections = 1024;
  int max_connections_per_address = 32;  // 0: no cap
  int window_seconds = 300;
  int register_per_minute = 5;
  int query_per_minute = 60;
  int new_songs_a_day = 100;  // songs new to the server one ID may add in a day; 0: no limit
  bool behind_proxy = false;
  std::string tls_cert;  // with tls_key: serve HTTPS itself
  std::string tls_key;
  // The names this server answers to, as the game's RANKHOST names it ("rank.example.org",
  // "127.0.0.1:8080"; results/rank_host.h): queries and keys are made for one of them. Empty:
  // the listening address and port (the machine's host name when it listens on every address).
  std::vector<std::string> names;
  bool log_requests = true;
  bool help = false;
};

// The options of `argv`; nullopt and *error set for an unknown option or a bad value.
std::optional<RankdOptions> ParseRankdOptions(int argc, char** argv, std::string* error);

// The text --help prints.
std::string RankdHelp();

}  // namespace tam::rankd
