#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tam {

// The ranking server as the game is told it: the RANKHOST setting, an http:// or https:// base
// URL ("https://rank.example.org", "http://127.0.0.1:8080", "https://example.org/tambala").
// Its name (the host in lower case, with the port when the URL names one other than the
// scheme's own: "rank.example.org", "127.0.0.1:8080", "[::1]:8080") is what every query and
// every key is made for, and what tambala-rankd answers to (its --name).
struct RankHost {
  std::string base_url;  // scheme and host in lower case, the path without a trailing '/'
  std::string name;
};

// The longest RANKHOST the game takes.
constexpr size_t kRankHostMaxLength = 160;

// The server of `url`; nullopt unless it is http:// or https:// (either case), a host of
// letters, digits, '-' and '.' (or an IPv6 address in brackets), an optional port 1..65535 and
// an optional path of URL characters, without a user, a query or a fragment, at most
// kRankHostMaxLength characters.
std::optional<RankHost> ParseRankHost(std::string_view url);

// `name` in the form RankHost::name takes ("host" or "host:port", the host as ParseRankHost
// reads it, in lower case); nullopt when it cannot be a server name. The port is kept as
// given: a server serving on port 80 or 443 is named without it.
std::optional<std::string> ParseRankServerName(std::string_view name);

}  // namespace tam
