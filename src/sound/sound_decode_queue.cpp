/*
 * Shares a list of decode jobs among worker threads and hands the results to one consumer. A
 * worker claims the next index from an atomic counter, decodes without holding the lock, then
 * queues its result under the lock once there is room. Take pops results in the order they were
 * queued, which need not be job order, and wakes workers held back for room.
 */
#include "sound/sound_decode_queue.h"

#include <algorithm>

#include "sound/decode_gate.h"

namespace tam {

SoundDecodeQueue::SoundDecodeQueue(std::vector<Job> jobs, int threads, DecodeGate* gate)
    : jobs_(std::move(jobs)), gate_(gate), total_(static_cast<int>(jobs_.size())) {
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // With no jobs, no worker starts and Finished() is true from the outset.
  threads = std::min(threads, total_);
  workers_.reserve(static_cast<size_t>(threads));
  for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

SoundDecodeQueue::~SoundDecodeQueue() { Cancel(); }

void SoundDecodeQueue::Cancel() {
  {
    // Without the lock, a worker that had just seen cancel_ false could miss the notify and sleep
    // on, and the join below would hang.
    std::lock_guard lock(mutex_);
    cancel_.store(true, std::memory_order_relaxed);
  }
  room_.notify_all();
  if (gate_) gate_->Wake();
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
  workers_.clear();
}

void SoundDecodeQueue::Work() {
  for (;;) {
    if (cancel_.load(std::memory_order_relaxed)) return;
    const size_t index = next_job_.fetch_add(1, std::memory_order_relaxed);
    if (index >= jobs_.size()) return;
    if (gate_ && !gate_->WaitToStart(cancel_)) return;
    const Job& job = jobs_[index];
    Result result;
    result.id = job.id;
    if (job.path.empty()) {
      result.error = job.missing_reason.empty() ? "its file is missing" : job.missing_reason;
    } else {
      result.sound = platform::DecodeSoundFile(job.path, &result.error, &cancel_);
    }
    const size_t bytes = result.sound ? result.sound->bytes.size() : 0;
    std::unique_lock lock(mutex_);
    // Hold back while much decoded sound waits, unless nothing waits at all.
    room_.wait(lock, [&] {
      // With 40 MiB waiting, a 30 MiB sound is held back (70 > 64); a 100 MiB one enters only at
      // zero.
      return cancel_.load(std::memory_order_relaxed) || waiting_bytes_ == 0 ||
             waiting_bytes_ + bytes <= kMaxWaitingBytes;
    });
    if (cancel_.load(std::memory_order_relaxed)) return;
    waiting_bytes_ += bytes;
    results_.push_back(std::move(result));
    lock.unlock();
    ready_.notify_one();
  }
}

std::optional<SoundDecodeQueue::Result> SoundDecodeQueue::Take(std::chrono::microseconds wait) {
  if (Finished()) return std::nullopt;
  std::optional<Result> out;
  {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_for(lock, wait, [&] { return !results_.empty(); })) return std::nullopt;
    waiting_bytes_ -= results_.front().sound ? results_.front().sound->bytes.size() : 0;
    out = std::move(results_.front());
    results_.pop_front();
  }
  // Wakes all of them, as the freed room may fit one held sound but not another.
  room_.notify_all();
  ++taken_;
  return out;
}

}  // namespace tam
