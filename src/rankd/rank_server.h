#pragma once
#include <memory>
#include <string>

#include "rankd/rankd_options.h"
#include "rankd/rank_store.h"

namespace tam::rankd {

class RankServerImpl;

// The HTTP side of tambala-rankd: registration, score queries, the leaderboard pages and JSON,
// rate limits and the request log, over a RankStore.
class RankServer {
 public:
  RankServer(const RankdOptions& options, RankStore& store);
  ~RankServer();
  RankServer(const RankServer&) = delete;
  RankServer& operator=(const RankServer&) = delete;

  // Binds the listening address; answers the port taken (options' port, or a free one for 0),
  // or -1 when it cannot bind.
  int Bind();
  // Serves until Stop; answers false when serving failed.
  bool Serve();
  // Ends Serve from any thread.
  void Stop();

 private:
  std::unique_ptr<RankServerImpl> impl_;
};

}  // namespace tam::rankd
