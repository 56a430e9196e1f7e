#pragma once
#include <sys/socket.h>

#include <string>

namespace tam::rankd {

// A socket's address as the kernel gives it (accept, getsockname): `ip` its text ("127.0.0.1",
// "::1") and `port` its port; for a family other than IPv4 and IPv6, `ip` is empty and `port`
// keeps its value.
void SocketAddressText(const sockaddr_storage& address, std::string& ip, int& port);

}  // namespace tam::rankd
