/*
 * Gives the HTTP library a stream over a socket whose first bytes were already received. Reads
 * drain those bytes first and then go to the socket; reads and writes wait only up to fixed points
 * on the steady clock, so slow progress does not extend them. CurrentRequestStream publishes the
 * stream for its thread, where Current finds it.
 */
#include "rankd/request_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "rankd/socket_address.h"

namespace tam::rankd {
namespace {

thread_local const RequestStream* t_current = nullptr;

// Waits until `fd` has `events` or `deadline_ms` passes; whether it has them.
bool WaitFor(int fd, short events, int64_t deadline_ms) {
  while (true) {
    const int64_t left = deadline_ms - SteadyNowMs();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    // Waits in slices of at most a second, which also keeps the value within int: 2500 ms left
    // become 1000, 1000 and 500.
    const int n = poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 1000)));
    // poll also reports errors and hang-ups this way; the recv or send that follows then tells
    // which.
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

}  // namespace

int64_t SteadyNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

RequestStream::RequestStream(int fd, std::string arrived, std::string remote_ip, int remote_port,
                             int64_t read_deadline_ms, int64_t write_deadline_ms)
    : fd_(fd),
      arrived_(std::move(arrived)),
      remote_ip_(std::move(remote_ip)),
      remote_port_(remote_port),
      read_deadline_ms_(read_deadline_ms),
      write_deadline_ms_(write_deadline_ms) {}

bool RequestStream::is_readable() const {
  return read_ < arrived_.size() || WaitFor(fd_, POLLIN, read_deadline_ms_);
}

bool RequestStream::is_writable() const { return WaitFor(fd_, POLLOUT, write_deadline_ms_); }

ssize_t RequestStream::read(char* ptr, size_t size) {
  if (read_ < arrived_.size()) {
    const size_t n = std::min(size, arrived_.size() - read_);
    std::memcpy(ptr, arrived_.data() + read_, n);
    read_ += n;
    return static_cast<ssize_t>(n);
  }
  while (true) {
    const ssize_t n = recv(fd_, ptr, size, 0);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    // The deadline takes effect through EAGAIN, so it needs a non-blocking socket.
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || !WaitFor(fd_, POLLIN, read_deadline_ms_)) return -1;
  }
}

ssize_t RequestStream::write(const char* ptr, size_t size) {
  size_t sent = 0;
  while (sent < size) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE, which by default
    // ends the process.
    const ssize_t n = send(fd_, ptr + sent, size - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(fd_, POLLOUT, write_deadline_ms_)) return -1;
    } else {
      return -1;
    }
  }
  return static_cast<ssize_t>(size);
}

void RequestStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  ip = remote_ip_;
  port = remote_port_;
}

void RequestStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  ip.clear();
  port = -1;
  if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
  SocketAddressText(address, ip, port);
}

bool RequestStream::ClientGone() const {
  // The zero timeout makes this a look, not a wait. A client that has only shut down its sending
  // side counts as gone too.
  pollfd p{fd_, POLLRDHUP, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

std::string RequestStream::TakeUnread() {
  // Hands over the bytes past what was read, such as the start of a next request; later reads go
  // straight to the socket.
  std::string unread = arrived_.substr(std::min(read_, arrived_.size()));
  arrived_.clear();
  read_ = 0;
  return unread;
}

const RequestStream* RequestStream::Current() { return t_current; }

CurrentRequestStream::CurrentRequestStream(const RequestStream& stream) { t_current = &stream; }
// Clears the pointer instead of restoring an earlier one, so these objects must not be nested on
// one thread.
CurrentRequestStream::~CurrentRequestStream() { t_current = nullptr; }

}  // namespace tam::rankd
