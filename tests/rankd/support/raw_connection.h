#pragma once
#include <string>

namespace tam::test {

// A plain TCP connection to a loopback port, for requests no HTTP client would send (raw
// bytes, one byte at a time, never finished). Closed with the object.
class RawConnection {
 public:
  // Connects to `port` on 127.0.0.1 from the loopback address `from` (see Connected).
  explicit RawConnection(int port, const std::string& from = "127.0.0.1");
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Connected() const { return fd_ >= 0; }
  // Sends all of `bytes`; false when the connection is gone.
  bool Send(const std::string& bytes);
  // What arrives until the server closes the connection or `wait_ms` pass without a byte.
  std::string Receive(int wait_ms);
  // Whether the server has closed the connection (waiting up to `wait_ms` for that).
  bool ClosedByServer(int wait_ms);
  void Close();

 private:
  int fd_ = -1;
};

}  // namespace tam::test
