#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace tam {

// Lets the workers of a SoundDecodeQueue start their jobs only as its holder allows, so that a
// test can see a load under way (and stop it there) however fast the machine decodes. A queue
// without a gate starts every job at once. Thread-safe.
class DecodeGate {
 public:
  // Lets `jobs` more jobs start.
  void Let(int jobs);
  // Lets every job start from now on.
  void Open();
  // Jobs that have started through the gate.
  int Started() const;

  // A worker: waits until a job may start (true, and it counts as started) or until
  // `cancelled` holds when the gate is woken (false).
  bool WaitToStart(const std::atomic<bool>& cancelled);
  // Wakes every waiting worker to look at its cancel flag again.
  void Wake();

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int allowed_ = 0;  // guarded by mutex_, as the two below
  bool open_ = false;
  int started_ = 0;
};

}  // namespace tam
