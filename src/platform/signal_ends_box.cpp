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
  // Blocked before the helper starts, so that no signal falls between the two; the helper
  // inherits the block and lifts it for itself.
  const sigset_t signals = TerminationSignalSet();
  pthread_sigmask(SIG_BLOCK, &signals, &box_thread_mask_);
  try {
    watcher_ = std::thread([this] { Watch(); });
  } catch (const std::system_error&) {
    // No thread to be had (the system is out of them): the box is shown as it always was.
    pthread_sigmask(SIG_SETMASK, &box_thread_mask_, nullptr);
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
  // A signal that came after the helper ended is still pending: this thread takes it now.
  pthread_sigmask(SIG_SETMASK, &box_thread_mask_, nullptr);
}

bool SignalEndsBox::Ended() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

void SignalEndsBox::Watch() {
  // While the box is up the signals are this thread's to take: its wait below runs their
  // handler at once, whatever runtime the program has.
  const sigset_t signals = TerminationSignalSet();
  pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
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
