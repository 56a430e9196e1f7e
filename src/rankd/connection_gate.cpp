/*
 * Serves HTTP connections with one epoll thread, running Serve, and a set of workers. A connection
 * goes from Accept through Read and Examine until a request is whole, then Dispatch queues it for
 * a worker, which answers it and hands it back through returned_ and a write to wake_fd_. The
 * in_worker flag tells whose turn it is: while it is set, the accepting thread leaves the rest of
 * the connection alone. Bind must succeed before Serve, and Stop may come from any thread.
 */
#include "rankd/connection_gate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "rankd/address_group.h"
#include "rankd/request_framing.h"
#include "rankd/socket_address.h"

namespace tam::rankd {
namespace {

// Also the longest epoll_wait sleeps, so a deadline is noticed up to about a tick late.
constexpr int kTickMs = 100;    // how often deadlines are looked at
constexpr int64_t kLingerMs = 20;  // how long a worker waits for a connection's next request

// A short answer the accepting thread writes as it closes a connection: as much as the socket
// takes at once, never waiting.
std::string Refusal(const char* status, const char* text, const char* extra_header = "") {
  const std::string body = std::string(text) + "\n";
  return std::string("HTTP/1.1 ") + status + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + extra_header + "Connection: close\r\n\r\n" + body;
}
const std::string kTooManyFromAddress =
    Refusal("503 Service Unavailable", "too many connections from this address", "Retry-After: 10\r\n");
const std::string kFull = Refusal("503 Service Unavailable", "server is full", "Retry-After: 10\r\n");
const std::string kTooSlow = Refusal("408 Request Timeout", "the request did not arrive in time");
const std::string kHeadersTooLong = Refusal("431 Request Header Fields Too Large", "headers too long");

// MSG_NOSIGNAL keeps a client that has already gone from raising SIGPIPE, which would end the
// process. The result is dropped because the connection closes either way.
void SendRefusal(int fd, const std::string& refusal) {
  [[maybe_unused]] const ssize_t n = send(fd, refusal.data(), refusal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

// Owned by connections_ through a unique_ptr, so its address holds still while work_ and returned_
// carry plain pointers to it. It must not be erased while a worker has it.
struct ConnectionGate::Connection {
  int fd = -1;
  std::string ip;
  int port = 0;
  std::string group;
  bool capped = true;        // counted in per_group_
  std::string arrived;       // bytes of the next request(s) not answered yet
  int64_t ready_ms = 0;      // since when the connection waits for its next request
  int64_t deadline_ms = 0;   // when that request must be in
  bool body_deadline_set = false;
  bool in_worker = false;    // read and written by the accepting thread only
  int requests = 0;
};

ConnectionGate::ConnectionGate(const ConnectionLimits& limits, int workers, Answer answer)
    : limits_(limits), worker_count_(workers), answer_(std::move(answer)) {}

// Serve must have returned by now: it joins the workers, which still use these descriptors, and
// Stop alone does not wait for that.
ConnectionGate::~ConnectionGate() {
  for (auto& [fd, connection] : connections_) close(fd);
  if (listen_fd_ >= 0) close(listen_fd_);
  if (epoll_fd_ >= 0) close(epoll_fd_);
  if (wake_fd_ >= 0) close(wake_fd_);
}

int ConnectionGate::Bind(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The host must be a numeric address, as names are not looked up. The first result that can be
  // bound and listened on is taken.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return -1;
  for (addrinfo* a = found; a && listen_fd_ < 0; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    const int yes = 1;
    // Lets a restarted server bind again while connections of the previous run linger in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The longest backlog the system allows (net.core.somaxconn): a burst of connections
    // waits there instead of being refused.
    if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, SOMAXCONN) == 0) {
      listen_fd_ = fd;
    } else {
      close(fd);
    }
  }
  freeaddrinfo(found);
  if (listen_fd_ < 0) return -1;
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  // With port 0 the system picks the port, so the real one is read back from the socket.
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&bound), &length);
  std::string ip;
  int bound_port = -1;
  SocketAddressText(bound, ip, bound_port);
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epoll_fd_ < 0 || wake_fd_ < 0) return -1;
  epoll_event listen_event{};
  listen_event.events = EPOLLIN;
  listen_event.data.fd = listen_fd_;
  epoll_event wake_event{};
  wake_event.events = EPOLLIN;
  wake_event.data.fd = wake_fd_;
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, listen_fd_, &listen_event) != 0 ||
      epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &wake_event) != 0) {
    return -1;
  }
  return bound_port;
}

void ConnectionGate::Stop() {
  // Set before the wake-up, so that the loop finds it when epoll_wait returns. Nothing clears it
  // again, so a stopped gate does not serve a second time.
  stopping_ = true;
  if (wake_fd_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wake_fd_, &one, sizeof one);
  }
}

bool ConnectionGate::Serve() {
  if (listen_fd_ < 0 || epoll_fd_ < 0) return false;
  // Every connection is a file: no more connections than files, with some left for the
  // database and the log.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    // A file limit of 1024 allows at most 960 connections; the floor of 16 holds when the limit is
    // so low that the subtraction leaves less, or even a negative number.
    limits_.max_connections = std::max<int>(16, std::min<int64_t>(limits_.max_connections,
                                                                  static_cast<int64_t>(files.rlim_cur) - 64));
  }
  for (int i = 0; i < worker_count_; ++i) workers_.emplace_back([this] { Work(); });
  epoll_event events[256];
  int64_t last_tick = SteadyNowMs();
  while (!stopping_) {
    const int n = epoll_wait(epoll_fd_, events, 256, kTickMs);
    // A signal only interrupts the wait: n is then -1, the event loop below runs zero times and
    // the deadlines are still looked at.
    if (n < 0 && errno != EINTR) break;
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd == listen_fd_) {
        Accept();
      } else if (fd == wake_fd_) {
        uint64_t count = 0;
        // One read clears the counter however many workers wrote to it. It comes before the swap,
        // so a connection handed back after the swap still brings a new wake-up.
        [[maybe_unused]] const ssize_t r = read(wake_fd_, &count, sizeof count);
        std::vector<std::pair<Connection*, bool>> back;
        {
          std::lock_guard lock(mutex_);
          back.swap(returned_);
        }
        // Runs without the lock, because Returned may reach Dispatch, which takes mutex_ itself.
        for (auto& [connection, keep] : back) Returned(connection, keep);
      } else {
        // Looked up by descriptor because an earlier event of this same batch may have closed the
        // connection or given it to a worker.
        auto found = connections_.find(fd);
        if (found != connections_.end() && !found->second->in_worker) Read(*found->second);
      }
    }
    const int64_t now = SteadyNowMs();
    if (now - last_tick >= kTickMs) {
      CloseLate(now);
      last_tick = now;
      if (accept_paused_) {
        epoll_event listen_event{};
        listen_event.events = EPOLLIN;
        listen_event.data.fd = listen_fd_;
        // If the socket cannot be added back, the pause stays on and the next tick tries again.
        accept_paused_ = epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, listen_fd_, &listen_event) != 0;
      }
    }
  }
  // Requests already given to workers are answered (and their connections closed after);
  // the rest are closed unanswered.
  {
    // The flag changes under the lock so that a worker between testing its condition and going to
    // sleep cannot miss the notification.
    std::lock_guard lock(mutex_);
    workers_end_ = true;
  }
  work_ready_.notify_all();
  // The workers are joined before any descriptor is closed, since they may still be writing
  // answers.
  for (auto& worker : workers_) worker.join();
  workers_.clear();
  for (auto& [fd, connection] : connections_) close(fd);
  connections_.clear();
  per_group_.clear();
  return true;
}

void ConnectionGate::Accept() {
  while (true) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int fd = accept4(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // Out of files: the waiting connections stay in the backlog until the next tick, rather
      // than wake this thread again and again.
      if ((errno == EMFILE || errno == ENFILE) && epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, listen_fd_, nullptr) == 0) {
        accept_paused_ = true;
      }
      return;  // EAGAIN: all taken
    }
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    SocketAddressText(address, connection->ip, connection->port);
    connection->group = AddressGroup(connection->ip);
    // Decided once and stored, so that Close takes off exactly what was counted here.
    connection->capped = !(limits_.loopback_uncapped && connection->group == kLoopbackGroup);
    // A full server first tries to make room by closing an idle connection, and refuses the new
    // one only when there is none to close.
    if (static_cast<int>(connections_.size()) >= limits_.max_connections && !CloseLongestIdle()) {
      SendRefusal(fd, kFull);
      close(fd);
      continue;
    }
    if (connection->capped && limits_.max_per_address > 0 &&
        per_group_[connection->group] >= limits_.max_per_address) {
      SendRefusal(fd, kTooManyFromAddress);
      close(fd);
      continue;
    }
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);  // small answers go out at once
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = fd;
    if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &event) != 0) {
      close(fd);
      continue;
    }
    // Counted only after every refusal above, so per_group_ covers just the connections that enter
    // connections_ and each count is matched by one Close.
    if (connection->capped) ++per_group_[connection->group];
    connection->ready_ms = SteadyNowMs();
    connection->deadline_ms = connection->ready_ms + limits_.header_ms;
    connections_.emplace(fd, std::move(connection));
  }
}

void ConnectionGate::Read(Connection& connection) {
  char buffer[8192];
  while (true) {
    const ssize_t n = recv(connection.fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      connection.arrived.append(buffer, static_cast<size_t>(n));
      // With the default limits reading stops above 20480 bytes, which bounds the memory one
      // client can fill. The rest waits in the socket.
      if (connection.arrived.size() > limits_.max_header_bytes + limits_.max_body_bytes) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // Close destroys the connection, so it must not be touched after this call.
    return Close(connection.fd);  // the client closed, or the connection broke
  }
  Examine(connection);
}

void ConnectionGate::Examine(Connection& connection) {
  const RequestFrame frame = FrameRequest(connection.arrived, limits_.max_body_bytes);
  // Every state but kIncomplete goes to a worker, so a request that needs an error answer gets it
  // there rather than here.
  if (frame.state != RequestFrame::State::kIncomplete) return Dispatch(connection);
  if (!frame.headers_done) {
    if (connection.arrived.size() > limits_.max_header_bytes) Close(connection.fd, &kHeadersTooLong);
    return;
  }
  if (!connection.body_deadline_set) {
    // The body gets time by its size, from the moment the headers are in.
    connection.body_deadline_set = true;
    // With the default limits a body of 2048 bytes gets 2000 + 2048 * 1000 / 1024 = 4000 ms. It is
    // set once per request, so a client sending in small pieces cannot push it back.
    connection.deadline_ms = SteadyNowMs() + limits_.body_grace_ms +
                             static_cast<int64_t>(frame.body_bytes) * 1000 / limits_.body_min_bytes_per_second;
  }
}

void ConnectionGate::Dispatch(Connection& connection) {
  // Polling is level-triggered, so a socket left in epoll would keep waking this thread while the
  // worker has unread bytes on it.
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, connection.fd, nullptr);
  connection.in_worker = true;
  {
    std::lock_guard lock(mutex_);
    work_.push_back(&connection);
    // Raised under the same lock as the push, so that it agrees with work_.size().
    ++waiting_;
  }
  work_ready_.notify_one();
}

void ConnectionGate::Returned(Connection* connection, bool keep) {
  connection->in_worker = false;
  // in_worker is already false here, so Close also tries to take the socket out of epoll; it is
  // not in there, and that failure is ignored.
  if (!keep || stopping_) return Close(connection->fd);
  connection->ready_ms = SteadyNowMs();
  connection->deadline_ms = connection->ready_ms + limits_.header_ms;
  connection->body_deadline_set = false;
  epoll_event event{};
  event.events = EPOLLIN | EPOLLRDHUP;
  event.data.fd = connection->fd;
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, connection->fd, &event) != 0) return Close(connection->fd);
  // A request sent right behind the last one may be here whole already.
  if (!connection->arrived.empty()) Examine(*connection);
}

void ConnectionGate::Close(int fd, const std::string* refusal) {
  auto found = connections_.find(fd);
  if (found == connections_.end()) return;
  if (refusal) SendRefusal(fd, *refusal);
  Connection& connection = *found->second;
  if (connection.capped) {
    auto group = per_group_.find(connection.group);
    // A group at zero is erased, so the map does not keep an entry for every address that has ever
    // connected.
    if (group != per_group_.end() && --group->second <= 0) per_group_.erase(group);
  }
  if (!connection.in_worker) epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
  close(fd);
  // Destroys the Connection, and with it every reference or pointer a caller still holds to it.
  connections_.erase(found);
}

void ConnectionGate::CloseLate(int64_t now_ms) {
  // Collected first and closed afterwards, because Close erases from the map this loop walks. A
  // client that had begun a request is told 408, while an idle one is closed without a word.
  std::vector<std::pair<int, bool>> late;  // the connection, and whether it had begun a request
  for (const auto& [fd, connection] : connections_) {
    if (!connection->in_worker && now_ms >= connection->deadline_ms) late.emplace_back(fd, !connection->arrived.empty());
  }
  for (const auto& [fd, begun] : late) Close(fd, begun ? &kTooSlow : nullptr);
}

bool ConnectionGate::CloseLongestIdle() {
  Connection* longest = nullptr;
  for (const auto& [fd, connection] : connections_) {
    // Only connections with at least one answer behind them and nothing pending qualify, so a
    // newcomer still about to send its first request is never pushed out.
    if (connection->in_worker || !connection->arrived.empty() || connection->requests == 0) continue;
    if (!longest || connection->ready_ms < longest->ready_ms) longest = connection.get();
  }
  if (!longest) return false;
  Close(longest->fd);
  return true;
}

void ConnectionGate::Work() {
  while (true) {
    Connection* connection = nullptr;
    {
      std::unique_lock lock(mutex_);
      work_ready_.wait(lock, [&] { return !work_.empty() || workers_end_; });
      // Reached with an empty queue only when the workers are to end, so requests already queued
      // are answered first.
      if (work_.empty()) return;
      connection = work_.front();
      work_.pop_front();
      --waiting_;
    }
    bool keep = true;
    do {
      keep = AnswerOne(*connection);
    } while (keep && NextRequestFollows(*connection, keep));
    {
      std::lock_guard lock(mutex_);
      // From here on the accepting thread may close and free the connection, so the worker must
      // not use it again.
      returned_.emplace_back(connection, keep);
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wake_fd_, &one, sizeof one);
  }
}

bool ConnectionGate::AnswerOne(Connection& connection) {
  // With the default of 100, the hundredth request is answered and the connection closed after it.
  const bool close_after = stopping_ || ++connection.requests >= limits_.requests_per_connection;
  const int64_t now = SteadyNowMs();
  // A request may have spent its deadline waiting in the queue; this still leaves at least a
  // second for what has to be read.
  const int64_t read_deadline = std::max(connection.deadline_ms, now + 1000);
  RequestStream stream(connection.fd, std::move(connection.arrived), connection.ip, connection.port, read_deadline,
                       now + limits_.answer_ms);
  bool client_closes = false;
  bool keep = false;
  {
    CurrentRequestStream current(stream);
    // The answer is made first, so client_closes is already set when it is tested.
    keep = answer_(stream, close_after, client_closes) && !close_after && !client_closes;
  }
  // Bytes past this request, sent ahead by the client, go back to be framed as the next one.
  connection.arrived = stream.TakeUnread();
  connection.ready_ms = SteadyNowMs();
  connection.deadline_ms = connection.ready_ms + limits_.header_ms;
  connection.body_deadline_set = false;
  return keep;
}

bool ConnectionGate::NextRequestFollows(Connection& connection, bool& keep) {
  // A busy client sends its next request as soon as it has the answer: the worker waits for it
  // a moment, as long as no other request waits for a worker. Anything short of a whole
  // request goes back to the accepting thread.
  const int64_t until = SteadyNowMs() + kLingerMs;
  while (!stopping_ && waiting_.load() == 0) {
    const RequestFrame frame = FrameRequest(connection.arrived, limits_.max_body_bytes);
    if (frame.state != RequestFrame::State::kIncomplete) return true;
    if (!connection.arrived.empty() || SteadyNowMs() >= until) return false;
    pollfd p{connection.fd, POLLIN, 0};
    // Waiting 1 ms at a time lets the loop see within about that time that another request is
    // queued or the gate is stopping.
    if (poll(&p, 1, 1) <= 0) continue;
    char buffer[8192];
    const ssize_t n = recv(connection.fd, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      // Passed back through the reference, so that Returned closes the connection instead of
      // polling it again.
      keep = false;  // the client closed
      return false;
    }
    if (n > 0) connection.arrived.append(buffer, static_cast<size_t>(n));
  }
  return false;
}

}  // namespace tam::rankd
