#pragma once
#include <string>

namespace tam::rankd {

// The group a client address counts in for rate limits and connection caps, as text: an IPv4
// address on its own ("203.0.113.7/32"), but all of loopback (127.0.0.0/8 and ::1) as one
// ("loopback"), and an IPv6 address with the rest of its /64 ("2001:db8:1:2::/64"), which one
// machine is commonly given whole. An IPv4 address written as IPv6 (::ffff:a.b.c.d) is the
// IPv4 address. Text that is no address is a group of its own (cut to 64 bytes).
std::string AddressGroup(const std::string& address);

// The group of every loopback address.
inline constexpr const char* kLoopbackGroup = "loopback";

// Whether `address` (as the socket reports it) is a loopback address: this machine.
bool IsLoopbackAddress(const std::string& address);

}  // namespace tam::rankd
