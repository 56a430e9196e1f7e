#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound_decoder.h"

namespace tam {

class DecodeGate;

// Decodes a list of sound files on worker threads (one per core, at most one per file), so
// that the main thread only takes the finished sounds. Decoded sounds wait in memory until
// taken; workers pause while more than kMaxWaitingBytes wait. Destroying the queue (or Cancel)
// stops the workers and waits for them: no worker outlives it.
class SoundDecodeQueue {
 public:
  static constexpr size_t kMaxWaitingBytes = size_t{64} << 20;

  struct Job {
    int id = 0;
    std::string path;  // empty: the file is missing (reported as a failure at once)
    std::string missing_reason;  // what that failure says; empty: "its file is missing"
  };
  struct Result {
    int id = 0;
    std::optional<platform::DecodedSound> sound;  // nullopt: it failed, `error` says why
    std::string error;
  };

  // Starts decoding `jobs` on `threads` workers (0: as many as the machine has cores); with a
  // `gate` (which must outlive the queue), each job starts only when the gate lets it.
  explicit SoundDecodeQueue(std::vector<Job> jobs, int threads = 0, DecodeGate* gate = nullptr);
  ~SoundDecodeQueue();
  SoundDecodeQueue(const SoundDecodeQueue&) = delete;
  SoundDecodeQueue& operator=(const SoundDecodeQueue&) = delete;

  // Waits at most `wait` for a finished sound and takes the oldest; nullopt when none came
  // (or every job has been taken).
  std::optional<Result> Take(std::chrono::microseconds wait);
  // Jobs in all, and jobs whose result has been taken.
  int Total() const { return total_; }
  int Taken() const { return taken_; }
  bool Finished() const { return taken_ == total_; }
  // Stops the workers (a decode under way stops at its next piece) and waits for them.
  void Cancel();

 private:
  void Work();

  std::vector<Job> jobs_;
  DecodeGate* gate_ = nullptr;
  int total_ = 0;
  int taken_ = 0;  // main thread only
  std::atomic<size_t> next_job_{0};
  std::atomic<bool> cancel_{false};
  std::mutex mutex_;
  std::condition_variable ready_;     // a result arrived
  std::condition_variable room_;      // waiting bytes went down, or cancel
  std::deque<Result> results_;        // guarded by mutex_
  size_t waiting_bytes_ = 0;          // guarded by mutex_
  std::vector<std::thread> workers_;
};

}  // namespace tam
