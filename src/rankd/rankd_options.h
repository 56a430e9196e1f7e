#pragma once
#include <optional>
#include <string>

namespace tam::rankd {

// What the command line of tambala-rankd sets.
struct RankdOptions {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: any free port (the port taken is printed)
  std::string db = "tambala-rank.db";
  int db_connections = 4;
  int threads = 8;
  int window_seconds = 300;
  int register_per_minute = 5;
  int query_per_minute = 60;
  bool behind_proxy = false;
  std::string tls_cert;  // with tls_key: serve HTTPS itself
  std::string tls_key;
  bool log_requests = true;
  bool help = false;
};

// The options of `argv`; nullopt and *error set for an unknown option or a bad value.
std::optional<RankdOptions> ParseRankdOptions(int argc, char** argv, std::string* error);

// The text --help prints.
std::string RankdHelp();

}  // namespace tam::rankd
