/*
 * Starts and stops the real programs the tests need: the rank server, and a PostgreSQL server in a
 * throwaway folder. Everything is launched through one fork-and-exec helper that sends output to a
 * log file, and reaped through one wait helper that turns the end of a process into a number. Both
 * server classes hold the process id while their process is theirs to end, and set it to -1 once
 * they have reaped it, so stopping twice does no harm.
 */
#include "rankd/support/rankd_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace tam::test {
namespace {

// Two instances can share the number, since each has its socket in its own folder.
constexpr int kPgPort = 5432;  // names the socket file only: the server has no TCP port

// Starts `argv` with standard input from /dev/null, standard output to `out_fd` (or the log)
// and standard error to the log file.
pid_t Spawn(const std::vector<std::string>& argv, int out_fd, const std::string& log_path) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The descriptors opened here close on exec, but the copies dup2 makes do not, so the new
  // program keeps just 0, 1 and 2 of them.
  const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  dup2(null, 0);
  dup2(out_fd >= 0 ? out_fd : log, 1);
  dup2(log, 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  // Reached only when execvp fails. _exit skips the exit handlers and buffers copied from the test
  // process; 127 is what a shell answers for a command not found.
  _exit(127);
}

// A process ended by a signal answers 128 plus its number: SIGKILL, 9, gives 137.
int WaitExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

}  // namespace

// The lock is held during the derivation, so a second caller waits for the result instead of
// deriving it again. The reference stays good because a std::map does not move its entries.
const platform::RankKeyPair& KeysFor(const std::string& server_name, const std::string& id,
                                     const std::string& password) {
  static std::mutex mutex;
  static std::map<std::string, platform::RankKeyPair> keys;
  std::lock_guard lock(mutex);
  // The separators keep "ab" with "c" apart from "a" with "bc".
  const std::string name = server_name + '\n' + id + '\n' + password;
  auto found = keys.find(name);
  if (found == keys.end()) {
    const auto pair = platform::DeriveRankKeyPair(password, platform::RankSaltOf(server_name, id));
    // A failed derivation is kept as an empty pair and not tried again.
    found = keys.emplace(name, pair.value_or(platform::RankKeyPair())).first;
  }
  return found->second;
}

TempFolder::TempFolder(const std::string& prefix) {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/" + prefix + "-XXXXXX";
  // mkdtemp writes the chosen name over the X's in place. When it fails, path_ stays empty and the
  // destructor removes nothing.
  if (mkdtemp(pattern.data())) path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

int RunToEnd(const std::vector<std::string>& argv, const std::string& log_path) {
  const pid_t pid = Spawn(argv, -1, log_path);
  return pid < 0 ? -1 : WaitExit(pid);
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool RankdProcess::Start(const std::string& db, const std::vector<std::string>& extra,
                         const std::string& log_path) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  std::vector<std::string> argv = {program_, "--db", db, "--listen", "127.0.0.1:0"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  pid_ = Spawn(argv, out[1], log_path);
  // With the parent's copy of the writing end closed, a server that dies early ends the read below
  // at once instead of at the deadline.
  close(out[1]);
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    // Short waits let the loop look at the deadline again when nothing arrives.
    if (poll(&p, 1, 200) <= 0) continue;
    char buffer[128];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  const std::string prefix = "listening on 127.0.0.1:";
  if (line.rfind(prefix, 0) != 0) return false;
  port_ = std::atoi(line.c_str() + prefix.size());
  return port_ > 0;
}

int RankdProcess::Stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  const int status = WaitExit(pid_);
  pid_ = -1;
  return status;
}

void RankdProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  // Waiting here means the process is really gone, and its port and files released, when Kill
  // returns.
  WaitExit(pid_);
  pid_ = -1;
}

PostgresInstance::~PostgresInstance() {
  if (pid_ > 0) {
    kill(pid_, SIGINT);  // fast shutdown
    // The server must have ended before its data folder is removed from under it.
    WaitExit(pid_);
  }
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

// setpriv replaces itself with the program it runs, so the pid from Spawn is that of the server
// and signals reach it directly.
std::vector<std::string> PostgresInstance::AsOwner(std::vector<std::string> argv) const {
  if (!as_nobody_) return argv;
  std::vector<std::string> wrapped = {"setpriv", "--reuid=" + std::to_string(uid_),
                                      "--regid=" + std::to_string(gid_), "--clear-groups", "--"};
  wrapped.insert(wrapped.end(), argv.begin(), argv.end());
  return wrapped;
}

bool PostgresInstance::Start(std::string* why) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
    // With several versions installed, the last one the iterator meets is used; its order is not
    // specified.
    if (std::filesystem::exists(entry.path() / "bin" / "initdb")) bin_ = (entry.path() / "bin").string();
  }
  // The comma sets *why and then returns false; the other failures here use the same form.
  if (bin_.empty()) return *why = "no PostgreSQL server (initdb) in /usr/lib/postgresql", false;
  std::string pattern = std::filesystem::temp_directory_path().string() + "/rankd-pg-XXXXXX";
  if (!mkdtemp(pattern.data())) return *why = "no temporary folder", false;
  folder_ = pattern;
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) return *why = "running as root and there is no user nobody", false;
    as_nobody_ = true;
    uid_ = nobody->pw_uid;
    gid_ = nobody->pw_gid;
    // mkdtemp makes the folder for its owner alone, so initdb could not enter it as nobody without
    // this.
    if (chown(folder_.c_str(), uid_, gid_) != 0) return *why = "cannot give the folder to nobody", false;
  }
  const std::string log = folder_ + "/postgres.log";
  const std::string data = folder_ + "/data";
  if (RunToEnd(AsOwner({bin_ + "/initdb", "-D", data, "-U", "rank", "-A", "trust", "-N", "-E",
                        "UTF8", "--locale=C"}),
               log) != 0) {
    return *why = "initdb failed:\n" + ReadWholeFile(log), false;
  }
  return Launch(why);
}

// Folder and port stay the same, so a conninfo from CreateDatabase still holds afterwards.
bool PostgresInstance::Restart(std::string* why) {
  if (pid_ > 0) {
    kill(pid_, SIGINT);  // fast shutdown: the sessions are cut
    WaitExit(pid_);
    pid_ = -1;
  }
  return Launch(why);
}

bool PostgresInstance::Launch(std::string* why) {
  const std::string log = folder_ + "/postgres.log";
  pid_ = Spawn(AsOwner({bin_ + "/postgres", "-D", folder_ + "/data", "-k", folder_, "-c", "listen_addresses=",
                        "-p", std::to_string(kPgPort), "-F"}),
               -1, log);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    // pg_isready exits with 0 only once the server accepts connections. It has a log of its own,
    // to keep postgres.log for the messages quoted on failure.
    if (RunToEnd({bin_ + "/pg_isready", "-q", "-h", folder_, "-p", std::to_string(kPgPort)},
                 folder_ + "/ready.log") == 0) {
      return true;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The process has been reaped here, so its number may be given to another one and must not
      // be signalled later.
      pid_ = -1;
      return *why = "postgres ended:\n" + ReadWholeFile(log), false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return *why = "postgres did not become ready:\n" + ReadWholeFile(log), false;
}

std::string PostgresInstance::CreateDatabase(const std::string& name) {
  if (RunToEnd({bin_ + "/createdb", "-h", folder_, "-p", std::to_string(kPgPort), "-U", "rank",
                name},
               folder_ + "/createdb.log") != 0) {
    return "";
  }
  // libpq takes a host that begins with a slash as the folder of a Unix socket.
  return "host=" + folder_ + " port=" + std::to_string(kPgPort) + " user=rank dbname=" + name;
}

}  // namespace tam::test
