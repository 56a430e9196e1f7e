#include "platform/termination_signals.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>
#include <mutex>
#include <thread>

namespace tam::platform {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Bytes on the wake pipe: a signal arrived, or the helper thread is to end.
constexpr char kSignalByte = 's';
constexpr char kStopByte = 'q';

// Shared with the signal handler: only lock-free atomics.
std::atomic<int> received_signal{0};
std::atomic<int> wake_write_fd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

int wake_read_fd = -1;
// What the signals did before we caught them (put back on release).
struct sigaction previous_actions[std::size(kSignals)];
bool caught[std::size(kSignals)] = {};
// Main thread only.
std::thread* waker = nullptr;

extern "C" void OnTerminationSignal(int signal_number) {
  const int saved_errno = errno;
  received_signal.store(signal_number);
  const int fd = wake_write_fd.load();
  if (fd >= 0) {
    const char byte = kSignalByte;
    [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);  // a full pipe already wakes
  }
  errno = saved_errno;
}

void MakeWakePipe() {
  static std::once_flag once;
  std::call_once(once, [] {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    wake_read_fd = fds[0];
    wake_write_fd.store(fds[1]);
  });
}

void WakerLoop(uint32_t event_type) {
  // The signals are the main thread's to take.
  const sigset_t mask = TerminationSignalSet();
  pthread_sigmask(SIG_BLOCK, &mask, nullptr);
  for (;;) {
    pollfd entry{wake_read_fd, POLLIN, 0};
    if (poll(&entry, 1, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    char bytes[64];
    const ssize_t n = read(wake_read_fd, bytes, sizeof bytes);
    bool woken = false;
    for (ssize_t i = 0; i < n; ++i) {
      if (bytes[i] == kStopByte) return;
      woken = true;
    }
    if (woken) {
      SDL_Event event{};
      event.type = event_type;
      SDL_PushEvent(&event);
    }
  }
}

}  // namespace

void CatchTerminationSignals() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  MakeWakePipe();
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  action.sa_mask = TerminationSignalSet();
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (caught[i]) continue;
    struct sigaction previous {};
    sigaction(kSignals[i], nullptr, &previous);
    // A signal the starting shell ignores stays ignored (nohup for SIGHUP, a background job
    // for SIGINT).
    if (previous.sa_handler == SIG_IGN) continue;
    if (sigaction(kSignals[i], &action, &previous_actions[i]) == 0) caught[i] = true;
  }
}

void ReleaseTerminationSignals() {
  StopWakingEventWaits();
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (caught[i]) sigaction(kSignals[i], &previous_actions[i], nullptr);
    caught[i] = false;
  }
}

int TerminationSignalReceived() { return received_signal.load(); }

void ClearTerminationSignal() { received_signal.store(0); }

sigset_t TerminationSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kSignals) sigaddset(&set, s);
  return set;
}

void StartWakingEventWaits() {
  MakeWakePipe();
  if (waker || wake_read_fd < 0) return;
  const uint32_t event_type = SDL_RegisterEvents(1);
  if (event_type == static_cast<uint32_t>(-1)) return;
  waker = new std::thread(WakerLoop, event_type);
}

void StopWakingEventWaits() {
  if (!waker) return;
  const char byte = kStopByte;
  // The pipe is non-blocking: wait for room rather than lose the stop.
  ssize_t n;
  while ((n = write(wake_write_fd.load(), &byte, 1)) < 0 && (errno == EAGAIN || errno == EINTR)) usleep(1000);
  if (n == 1) waker->join();
  else waker->detach();
  delete waker;
  waker = nullptr;
}

}  // namespace tam::platform
