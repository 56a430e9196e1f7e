/*
 * Reduces address text to the key a client is counted under, trying IPv4, then IPv6, then the text
 * itself.
 */
#include "rankd/address_group.h"

#include <arpa/inet.h>

#include <cstring>

namespace tam::rankd {
namespace {

std::string Ipv4Group(const in_addr& v4) {
  // s_addr is in network byte order, so bytes[0] is the first number of the address on any
  // machine.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&v4.s_addr);
  if (bytes[0] == 127) return kLoopbackGroup;
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &v4, text, sizeof text);
  return std::string(text) + "/32";
}

}  // namespace

std::string AddressGroup(const std::string& address) {
  in_addr v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return Ipv4Group(v4);
  in6_addr v6{};
  if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
      std::memcpy(&v4.s_addr, v6.s6_addr + 12, 4);
      return Ipv4Group(v4);
    }
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return kLoopbackGroup;
    std::memset(v6.s6_addr + 8, 0, 8);
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &v6, text, sizeof text);
    return std::string(text) + "/64";
  }
  return address.substr(0, 64);
}

bool IsLoopbackAddress(const std::string& address) { return AddressGroup(address) == kLoopbackGroup; }

}  // namespace tam::rankd
