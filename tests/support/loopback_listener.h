// A listening TCP socket on a free loopback port, for tests that stand in for a server which
// accepts connections but never answers.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace tam::testing_support {

struct LoopbackSocket {
  int fd = -1;
  int port = 0;
};

// The socket listens with a backlog of `backlog`; the kernel picks the port.
inline LoopbackSocket ListenOnLoopback(int backlog = 4) {
  LoopbackSocket s;
  s.fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(s.fd, backlog);
  socklen_t len = sizeof a;
  getsockname(s.fd, reinterpret_cast<sockaddr*>(&a), &len);
  s.port = ntohs(a.sin_port);
  return s;
}

}  // namespace tam::testing_support
