#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/rank_crypto.h"

namespace tam::test {

// The keys of `id` and `password` on the server named `server_name`, as the game derives them;
// each derived once per run (a derivation costs a tenth of a second and 64 MiB).
const platform::RankKeyPair& KeysFor(const std::string& server_name, const std::string& id,
                                     const std::string& password);

// A private temporary folder, removed with everything in it.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Runs `argv` to its end with standard output and error appended to `log_path`; answers its
// exit status (-1 when it could not run).
int RunToEnd(const std::vector<std::string>& argv, const std::string& log_path);

// The whole text of a file ("" when missing).
std::string ReadWholeFile(const std::string& path);

// A tambala-rankd process started on a free loopback port; stopped (SIGTERM) with the object.
class RankdProcess {
 public:
  RankdProcess() = default;
  // A process of the server program at `program` instead of the one built with the tests.
  explicit RankdProcess(std::string program) : program_(std::move(program)) {}
  ~RankdProcess() { Stop(); }
  RankdProcess(const RankdProcess&) = delete;
  RankdProcess& operator=(const RankdProcess&) = delete;

  // Starts the server on `db` with `extra` options, its request log going to `log_path`;
  // answers whether it printed its port.
  bool Start(const std::string& db, const std::vector<std::string>& extra,
             const std::string& log_path);
  int Port() const { return port_; }
  // The server's name when no --name is given: its loopback address and port.
  std::string DefaultName() const { return "127.0.0.1:" + std::to_string(port_); }
  // Stops the server and answers its exit status (0 for a clean stop).
  int Stop();
  // Ends the server at once (SIGKILL), as a crash or a power cut would end its process.
  void Kill();

 private:
  std::string program_ = TAMBALA_RANKD_PATH;
  pid_t pid_ = -1;
  int port_ = -1;
};

// A PostgreSQL server in a temporary folder, listening only on a Unix socket there; run as
// the user "nobody" when the tests run as root (PostgreSQL refuses root). Stopped with the
// object.
class PostgresInstance {
 public:
  PostgresInstance() = default;
  ~PostgresInstance();
  PostgresInstance(const PostgresInstance&) = delete;
  PostgresInstance& operator=(const PostgresInstance&) = delete;

  // initdb, then the server; answers false with *why when PostgreSQL cannot be started here.
  bool Start(std::string* why);
  // Stops the server (its sessions cut) and starts it again on the same data.
  bool Restart(std::string* why);
  // Creates the database `name`; answers its conninfo, "" when that fails.
  std::string CreateDatabase(const std::string& name);

 private:
  bool Launch(std::string* why);
  std::vector<std::string> AsOwner(std::vector<std::string> argv) const;
  std::string folder_;
  std::string bin_;
  pid_t pid_ = -1;
  bool as_nobody_ = false;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

}  // namespace tam::test
