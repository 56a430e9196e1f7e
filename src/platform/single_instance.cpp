/*
 * Picks the first running copy by a non-blocking lock on a per-name file, and carries raise
 * requests over a Unix socket beside it. The constructor does all the choosing: a copy that loses
 * the lock connects, writes a short message and keeps no descriptor, while the winner binds and
 * listens. TakeRaiseRequest() then has to be polled to drain the waiting connections.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace tam::platform {

std::string SingleInstance::RuntimeDirectory() {
  if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir) return dir;
  std::string dir = "/tmp/tambala-" + std::to_string(getuid());
  // The result is ignored because the folder may remain from an earlier run; the check below
  // decides. It uses lstat, so a symbolic link of that name is refused.
  mkdir(dir.c_str(), 0700);
  struct stat info;
  // A folder of that name owned by someone else is not ours to trust.
  if (lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) return std::string();
  return dir;
}

SingleInstance::SingleInstance(const std::string& name) {
  const std::string dir = RuntimeDirectory();
  if (dir.empty()) return;
  const std::string lock_path = dir + "/" + name + ".lock";
  socket_path_ = dir + "/" + name + ".sock";
  lock_fd_ = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd_ < 0) return;  // no lock possible: run anyway rather than refuse to start
  // The kernel drops this lock when the process ends, even in a crash, so a leftover lock file
  // blocks nobody.
  if (flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    first_ = false;
    close(lock_fd_);
    lock_fd_ = -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket_path_.c_str(), sizeof addr.sun_path - 1);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      const char message[] = "raise\n";
      [[maybe_unused]] auto n = write(fd, message, sizeof message - 1);
    }
    if (fd >= 0) close(fd);
    return;
  }
  // A socket file left by a crash would make bind fail; holding the lock shows that its owner is
  // gone.
  unlink(socket_path_.c_str());
  listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socket_path_.c_str(), sizeof addr.sun_path - 1);
  if (listen_fd_ >= 0 && (bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
                          listen(listen_fd_, 4) != 0)) {
    // Without a socket this copy still counts as first and merely hears no requests.
    close(listen_fd_);
    listen_fd_ = -1;
  }
}

SingleInstance::~SingleInstance() {
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    // Removed while the lock is still held, so a successor's new socket cannot be deleted by
    // mistake.
    unlink(socket_path_.c_str());
  }
  if (lock_fd_ >= 0) close(lock_fd_);
}

bool SingleInstance::TakeRaiseRequest() {
  if (listen_fd_ < 0) return false;
  bool raised = false;
  for (;;) {
    // The listening socket is non-blocking, so an empty queue ends the loop. The connection itself
    // is the request: its message is not read, and several waiting ones give a single true.
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) break;
    // Only the same user may raise our window.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid()) raised = true;
    close(fd);
  }
  return raised;
}

}  // namespace tam::platform
