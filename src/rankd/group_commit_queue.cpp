#include "rankd/group_commit_queue.h"

#include <algorithm>

namespace tam::rankd {

GroupCommitQueue::GroupCommitQueue(CommitGroup commit_group, size_t max_group)
    : commit_group_(std::move(commit_group)), max_group_(std::max<size_t>(1, max_group)), writer_([this] { Write(); }) {}

GroupCommitQueue::~GroupCommitQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_one();
  writer_.join();
}

SubmitResult GroupCommitQueue::Submit(const RankQueryFields& fields, const std::string& song_code,
                                      int64_t forget_before, int64_t now, const NewSongLimit& limit) {
  PendingSubmit pending{&fields, &song_code, forget_before, now, limit};
  std::unique_lock lock(mutex_);
  waiting_.push_back(&pending);
  work_.notify_one();
  done_.wait(lock, [&] { return pending.done; });
  return pending.result;
}

void GroupCommitQueue::Write() {
  std::vector<PendingSubmit*> group;
  std::unique_lock lock(mutex_);
  while (true) {
    work_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) return;  // stopping with nothing left
    const size_t count = std::min(max_group_, waiting_.size());
    group.assign(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(count));
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(count));
    lock.unlock();
    commit_group_(group);
    lock.lock();
    for (PendingSubmit* pending : group) pending->done = true;
    done_.notify_all();
  }
}

}  // namespace tam::rankd
