#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "rankd/request_stream.h"

namespace tam::rankd {

// What a client is allowed while it holds a connection.
struct ConnectionLimits {
  int64_t header_ms = 5000;              // each request's line and headers, from the connection's
                                         // start or the previous answer (an idle connection too)
  int64_t body_min_bytes_per_second = 1024;  // then its body at this rate at least ...
  int64_t body_grace_ms = 2000;          // ... after this much time
  int64_t answer_ms = 10000;             // an answer written whole
  size_t max_header_bytes = 16384;       // a request line and headers longer are refused
  size_t max_body_bytes = 4096;          // a longer body is not waited for (the answer is 413)
  int max_connections = 1024;            // open at once; the longest idle is closed for a new one
  int max_per_address = 32;              // open at once from one address group (0: no cap)
  bool loopback_uncapped = false;        // a proxy on this machine may hold more
  int requests_per_connection = 100;     // then the connection is closed after its answer
};

// The plain-HTTP side of the server: accepts connections, waits for each request to arrive
// whole on one thread that holds every connection (so a slow or idle client holds no worker),
// within the limits, and only then gives it to a worker, which answers it. Connections from one
// address group are capped, and the longest idle one is closed when the server is full.
class ConnectionGate {
 public:
  // Answers the request on `stream` (the HTTP library's process_request): `close` asks that
  // the connection be closed after the answer; sets `client_closes` when the client asked so.
  // False when the connection is to be closed.
  using Answer = std::function<bool(RequestStream& stream, bool close, bool& client_closes)>;

  ConnectionGate(const ConnectionLimits& limits, int workers, Answer answer);
  ~ConnectionGate();
  ConnectionGate(const ConnectionGate&) = delete;
  ConnectionGate& operator=(const ConnectionGate&) = delete;

  // Listens on `host` and `port` (0: a free one) with the system's longest backlog; answers
  // the port taken or -1.
  int Bind(const std::string& host, int port);
  // Serves until Stop; answers false when it could not.
  bool Serve();
  // Ends Serve from any thread: answers in hand are finished, the connections closed.
  void Stop();

 private:
  struct Connection;
  void Accept();
  void Read(Connection& connection);
  void Examine(Connection& connection);
  void Dispatch(Connection& connection);
  void Returned(Connection* connection, bool keep);
  void Close(int fd, const std::string* refusal = nullptr);
  void CloseLate(int64_t now_ms);
  bool CloseLongestIdle();
  void Work();
  bool AnswerOne(Connection& connection);
  bool NextRequestFollows(Connection& connection, bool& keep);

  ConnectionLimits limits_;
  int worker_count_;
  Answer answer_;
  int listen_fd_ = -1;
  int epoll_fd_ = -1;
  int wake_fd_ = -1;
  std::atomic<bool> stopping_{false};
  // The accepting thread's own: every open connection, and how many each group holds.
  std::unordered_map<int, std::unique_ptr<Connection>> connections_;
  std::unordered_map<std::string, int> per_group_;
  bool accept_paused_ = false;  // out of files: the listening socket is not polled until the next tick
  // Requests that have arrived, for the workers; answered connections, back to the accepting
  // thread (which is woken through wake_fd_).
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::deque<Connection*> work_;
  std::atomic<size_t> waiting_{0};  // work_.size(), read without the lock
  std::vector<std::pair<Connection*, bool>> returned_;
  bool workers_end_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace tam::rankd
