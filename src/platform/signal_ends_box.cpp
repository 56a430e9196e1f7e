#include "platform/signal_ends_box.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "platform/termination_signals.h"

namespace tam::platform {
namespace {

constexpr auto kLookInterval = std::chrono::milliseconds(20);

// The child processes that thread `tid` of this process started (the kernel's list; empty when
// it has none or the list cannot be read).
std::vector<pid_t> ChildrenOf(pid_t tid) {
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/children";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(fd);
  std::vector<pid_t> children;
  const char* at = text.c_str();
  char* end = nullptr;
  for (long pid; (pid = std::strtol(at, &end, 10)) > 0 && end != at; at = end) children.push_back(static_cast<pid_t>(pid));
  return children;
}

}  // namespace

SignalEndsBox::SignalEndsBox() : box_thread_(gettid()) {
  try {
    watcher_ = std::thread([this] { Watch(); });
  } catch (const std::system_error&) {
    // No thread to be had (the system is out of them): the box is shown as it always was.
  }
}

SignalEndsBox::~SignalEndsBox() {
  if (!watcher_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  watcher_.join();
}

bool SignalEndsBox::Ended() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

void SignalEndsBox::Watch() {
  // The signals are for the other threads to take; this one only looks at what they noted.
  sigset_t mask;
  sigemptyset(&mask);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&mask, s);
  pthread_sigmask(SIG_BLOCK, &mask, nullptr);
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Again at every look: the box's process may start after the signal came. SIGKILL, since a
    // forked box still has the program's own handlers for the termination signals.
    if (TerminationSignalReceived() != 0) {
      for (pid_t child : ChildrenOf(box_thread_))
        if (kill(child, SIGKILL) == 0) ended_ = true;
    }
    stop_.wait_for(lock, kLookInterval, [this] { return stopping_; });
  }
}

}  // namespace tam::platform
