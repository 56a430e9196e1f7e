#pragma once
#include <condition_variable>
#include <mutex>
#include <signal.h>
#include <sys/types.h>
#include <thread>

namespace tam::platform {

// SDL shows a message box in a process of its own (a child that draws the X11 box, or zenity)
// and waits for that process, whatever signals come: a SIGTERM, SIGINT or SIGHUP would leave
// the box up and the program waiting. While a SignalEndsBox lives, a termination signal (see
// termination_signals.h), also one that came before, ends every child process of the thread
// that made it, so that the box returns as after its button and the program can end. A helper
// thread looks for the signal every 20 ms; children of other threads are left alone.
// Meanwhile the box's thread blocks the termination signals and the helper takes them: the box's
// thread sits in SDL's wait for the box, where a handler need not run at once (the thread
// sanitizer, for one, keeps a signal that comes there until the wait returns, which it never
// would).
class SignalEndsBox {
 public:
  // On the thread that is about to show the box.
  SignalEndsBox();
  // Stops the helper thread and gives the box's thread its signal mask back.
  ~SignalEndsBox();
  SignalEndsBox(const SignalEndsBox&) = delete;
  SignalEndsBox& operator=(const SignalEndsBox&) = delete;

  // True once a signal ended a child process.
  bool Ended() const;

 private:
  void Watch();

  const pid_t box_thread_;
  sigset_t box_thread_mask_{};  // the box thread's signal mask before
  mutable std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;  // guarded by mutex_
  bool ended_ = false;     // guarded by mutex_
  std::thread watcher_;    // started once the members above exist
};

}  // namespace tam::platform
