/*
 * Checks how client addresses are folded into the group names under which they count as one.
 */
#include "rankd/address_group.h"

#include <gtest/gtest.h>

#include <string>

namespace tam::rankd {
namespace {

TEST(AddressGroup, GroupsLoopbackAndEachIpv6Slash64) {
  struct Case {
    std::string address;
    std::string group;
  };
  // An IPv4 address written in IPv6 form groups as the IPv4 address it holds. Text that is no
  // address is its own group, cut to 64 characters.
  const Case cases[] = {
      {"203.0.113.7", "203.0.113.7/32"},
      {"203.0.113.8", "203.0.113.8/32"},
      {"127.0.0.1", "loopback"},
      {"127.200.3.4", "loopback"},
      {"::1", "loopback"},
      {"::ffff:127.0.0.9", "loopback"},
      {"::ffff:198.51.100.2", "198.51.100.2/32"},
      {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
      {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      {"not an address", "not an address"},
      {std::string(100, 'x'), std::string(64, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(AddressGroup(c.address), c.group) << c.address;
}

}  // namespace
}  // namespace tam::rankd
