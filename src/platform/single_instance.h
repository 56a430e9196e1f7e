#pragma once
#include <string>

namespace tam::platform {

// Keeps one running copy per program name: a lock file in the user's runtime directory, and a
// local socket on which the first copy hears "raise" from later copies.
class SingleInstance {
 public:
  // Takes the lock for `name`. When another copy holds it, asks that copy to raise its window
  // and IsFirst() answers false.
  explicit SingleInstance(const std::string& name);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  bool IsFirst() const { return first_; }
  // True once for every raise request that arrived since the last call (never blocks).
  bool TakeRaiseRequest();

  // The folder that holds the lock and the socket.
  static std::string RuntimeDirectory();

 private:
  bool first_ = true;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  std::string socket_path_;
};

}  // namespace tam::platform
