#pragma once
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace tam::testing_support {

// Holds a worker thread at a gate it passes before each piece of work (MidiSongPreparer::Gate),
// so a test decides how far it gets: Allow gives it passes, AwaitWorker waits until it stands at
// the gate with none left (everything let through before is done). A stop request lets it go
// without a pass. No test waits for a time.
class WorkerGate {
 public:
  // The worker's side: waits for a pass or a stop request.
  void Pass(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    if (changed_.wait(lock, stop, [&] { return passes_ > 0; })) {
      --passes_;
      ++passed_;
    }
    --waiting_;
    changed_.notify_all();
  }
  // Lets the worker through `count` more times.
  void Allow(int count) {
    std::lock_guard lock(mutex_);
    passes_ += count;
    changed_.notify_all();
  }
  // Waits until the worker waits at the gate and no pass is left.
  void AwaitWorker() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_ > 0 && passes_ == 0; });
  }
  // How many times the worker went through.
  int Passed() {
    std::lock_guard lock(mutex_);
    return passed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any changed_;
  int passes_ = 0;
  int waiting_ = 0;
  int passed_ = 0;
};

}  // namespace tam::testing_support
