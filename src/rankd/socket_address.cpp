/*
 * Turns an IPv4 or IPv6 socket address into text and a port number, reading the structure its
 * family selects.
 */
#include "rankd/socket_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace tam::rankd {

void SocketAddressText(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    // Ports are stored in network byte order: the bytes 0x1F 0x90 become 8080.
    port = ntohs(v4->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    port = ntohs(v6->sin6_port);
  }
  ip = text;
}

}  // namespace tam::rankd
