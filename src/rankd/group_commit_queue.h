#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rankd/rank_store.h"

namespace tam::rankd {

// One score waiting for its group: what RankStore::Submit was given, and its result once the
// group is committed.
struct PendingSubmit {
  const RankQueryFields* fields = nullptr;
  const std::string* song_code = nullptr;
  int64_t forget_before = 0;
  int64_t now = 0;
  NewSongLimit limit;
  SubmitResult result = SubmitResult::kFailed;
  bool done = false;
};

// Scores committed in groups by one writer thread: every Submit waits in the queue, the writer
// takes all that wait (at most `max_group`), writes them in one transaction with `commit_group`
// (which sets each result: kAccepted only when the transaction holding it is durable) and only
// then lets their callers answer. Many workers' scores cost one commit.
class GroupCommitQueue {
 public:
  using CommitGroup = std::function<void(std::vector<PendingSubmit*>& group)>;
  GroupCommitQueue(CommitGroup commit_group, size_t max_group);
  // Commits what still waits, then ends the writer.
  ~GroupCommitQueue();
  GroupCommitQueue(const GroupCommitQueue&) = delete;
  GroupCommitQueue& operator=(const GroupCommitQueue&) = delete;

  // Queues the score and answers its result after its group is committed (or failed).
  SubmitResult Submit(const RankQueryFields& fields, const std::string& song_code, int64_t forget_before,
                      int64_t now, const NewSongLimit& limit);

 private:
  void Write();

  CommitGroup commit_group_;
  const size_t max_group_;
  std::mutex mutex_;
  std::condition_variable work_;  // the writer waits for scores
  std::condition_variable done_;  // the callers wait for their group
  std::deque<PendingSubmit*> waiting_;  // under mutex_, as is every PendingSubmit's `done`
  bool stopping_ = false;
  std::thread writer_;  // last: started when the rest is ready
};

}  // namespace tam::rankd
