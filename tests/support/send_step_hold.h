#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>

#include "results/rank_sender.h"

namespace tam::testing_support {

// Holds the worker that reaches `step` for the `nth` time (counted over every job that passes
// this hold: a send passes kConnect and kRequest once for the score, once more for the
// registration of a new ID and once more for the score after it) there until Release; every
// other step passes. Released at the latest when the test's guard goes, so no worker is left
// waiting. No test waits for a time.
class SendStepHold {
 public:
  explicit SendStepHold(RankSender::Step step, int nth = 1) : step_(step), nth_(nth) {}
  // The worker's side (RankSender::Hold).
  void Pass(RankSender::Step step) {
    std::unique_lock lock(mutex_);
    if (step != step_ || ++reached_ != nth_) return;
    held_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
    held_ = false;
  }
  // Waits until a worker stands at the hold.
  void AwaitHeld() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return held_; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  // The hold to give the sender; it keeps this hold alive while a worker may use it.
  static RankSender::Hold For(const std::shared_ptr<SendStepHold>& hold) {
    return [hold](RankSender::Step step) { hold->Pass(step); };
  }

 private:
  const RankSender::Step step_;
  const int nth_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int reached_ = 0;
  bool held_ = false, released_ = false;
};

// Releases a hold when the test ends, however it ends.
struct ReleaseAtEnd {
  std::shared_ptr<SendStepHold> hold;
  ~ReleaseAtEnd() { hold->Release(); }
};

}  // namespace tam::testing_support
