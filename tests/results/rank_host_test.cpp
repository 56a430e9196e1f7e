/*
 * Checks the two parsers of ranking server addresses with tables of inputs and no network.
 * ParseRankHost takes a full URL and yields a base URL and a server name; ParseRankServerName
 * takes a bare host with an optional port and yields the name alone. Both give an empty result for
 * input they refuse.
 */
#include "results/rank_host.h"

#include <gtest/gtest.h>

#include <string>

namespace tam {
namespace {

TEST(RankHost, AddressesGiveTheBaseUrlAndTheServerName) {
  struct Case {
    const char* url;
    const char* base_url;
    const char* name;
  };
  // The base URL keeps a port that was written out, while the name drops it only when it is the
  // scheme's default: https with 443 gives "rank.example.org", but https with 80 keeps ":80".
  // Scheme and host become lower case, and a trailing slash goes.
  const Case cases[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080", "127.0.0.1:8080"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080", "127.0.0.1:8080"},
      {"https://rank.example.org", "https://rank.example.org", "rank.example.org"},
      {"HTTPS://Rank.Example.ORG/", "https://rank.example.org", "rank.example.org"},
      {"https://rank.example.org:443", "https://rank.example.org:443", "rank.example.org"},
      {"http://rank.example.org:80/tambala/", "http://rank.example.org:80/tambala", "rank.example.org"},
      {"https://rank.example.org:80", "https://rank.example.org:80", "rank.example.org:80"},
      {"http://[::1]:8080", "http://[::1]:8080", "[::1]:8080"},
      {"http://localhost", "http://localhost", "localhost"},
      {"https://example.org/a/b~c_d.e", "https://example.org/a/b~c_d.e", "example.org"},
  };
  for (const Case& c : cases) {
    const auto host = ParseRankHost(c.url);
    // Stops the test here on a refusal, since the next lines dereference the result.
    ASSERT_TRUE(host.has_value()) << c.url;
    EXPECT_EQ(host->base_url, c.base_url) << c.url;
    EXPECT_EQ(host->name, c.name) << c.url;
  }
}

TEST(RankHost, WhatIsNoServerAddressIsRefused) {
  // The ports 0 and 65536 lie just outside the valid range of 1 to 65535.
  const std::string refused[] = {
      "",
      "example.org",
      "ftp://example.org",
      "http://",
      "http:///rank",
      "http://exa mple.org",
      "http://example.org:",
      "http://example.org:0",
      "http://example.org:65536",
      "http://example.org:80a",
      "http://user@example.org",
      "http://example.org/?q=1",
      "http://example.org/#top",
      "http://-example.org",
      "http://example..org",
      "http://example.org./x\\y",
      "http://[::1",
      "http://[zz::1]:80",
      "http://" + std::string(64, 'a') + ".org",  // a label of 64
      "https://" + std::string(150, 'a') + ".org/" + std::string(10, 'p'),  // over 160 characters
  };
  for (const std::string& url : refused) EXPECT_FALSE(ParseRankHost(url).has_value()) << url;
}

TEST(RankHost, ServerNamesAreHostAndPortInLowerCase) {
  EXPECT_EQ(ParseRankServerName("Rank.Example.org"), "rank.example.org");
  EXPECT_EQ(ParseRankServerName("127.0.0.1:8080"), "127.0.0.1:8080");
  // The port is read as a number, so its leading zero is gone from the name.
  EXPECT_EQ(ParseRankServerName("[::1]:08080"), "[::1]:8080");
  // Without a scheme there is no default port to drop, unlike in ParseRankHost.
  EXPECT_EQ(ParseRankServerName("rank.example.org:443"), "rank.example.org:443") << "the port is kept as given";
  for (const char* bad : {"", "http://rank.example.org", "rank.example.org/x", "a b", "host:0", ":8080"})
    EXPECT_FALSE(ParseRankServerName(bad).has_value()) << bad;
}

}  // namespace
}  // namespace tam
