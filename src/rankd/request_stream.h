#pragma once
#include <httplib.h>

#include <cstdint>
#include <string>

namespace tam::rankd {

// One request's connection as the HTTP library reads and writes it: first the bytes that
// already arrived, then the (non-blocking) socket, never waiting past the request's deadline;
// the answer is written within its own time. The socket stays open with the object's owner.
class RequestStream : public httplib::Stream {
 public:
  RequestStream(int fd, std::string arrived, std::string remote_ip, int remote_port, int64_t read_deadline_ms,
                int64_t write_deadline_ms);

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return fd_; }

  // Whether the client has closed its side (or the connection broke): nobody reads an answer.
  bool ClientGone() const;
  // The bytes that arrived and were not read: the start of the connection's next request.
  std::string TakeUnread();

  // The stream the calling thread answers a request on now; null when it answers none.
  static const RequestStream* Current();

 private:
  friend class CurrentRequestStream;
  int fd_;
  std::string arrived_;
  size_t read_ = 0;
  std::string remote_ip_;
  int remote_port_;
  int64_t read_deadline_ms_;
  int64_t write_deadline_ms_;
};

// Makes `stream` the calling thread's current one for its lifetime.
class CurrentRequestStream {
 public:
  explicit CurrentRequestStream(const RequestStream& stream);
  ~CurrentRequestStream();
  CurrentRequestStream(const CurrentRequestStream&) = delete;
  CurrentRequestStream& operator=(const CurrentRequestStream&) = delete;
};

// Milliseconds of the steady clock, the clock of every deadline here.
int64_t SteadyNowMs();

}  // namespace tam::rankd
