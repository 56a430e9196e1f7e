/*
 * Turns the text of a ranking server's address into one normal spelling, so that equal servers
 * compare equal as strings. Both entry points hand the host and port to ReadAuthority, which
 * splits them, checks each with its own reader and lowers the host's case. ParseRankHost first
 * takes off the scheme and the path and afterwards joins the pieces again; ParseRankServerName has
 * neither. Any part that does not pass makes the whole result nullopt, and nothing is kept between
 * calls.
 */
#include "results/rank_host.h"

#include <cctype>

namespace tam {
namespace {

constexpr size_t kMaxHostName = 253;
constexpr size_t kMaxLabel = 63;

// The cast matters: std::tolower is undefined for a negative char, which a non-ASCII byte can be.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

// A host name of dot-separated labels of letters, digits and '-' (an IPv4 address is one too).
bool IsHostName(std::string_view host) {
  if (host.empty() || host.size() > kMaxHostName) return false;
  size_t label = 0;
  // Runs one step past the end so that the last label is checked like the others. The test for an
  // empty label comes first, which keeps host[i - 1] in range when i is 0.
  for (size_t i = 0; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      if (label == 0 || label > kMaxLabel || host[i - 1] == '-' || host[i - label] == '-') return false;
      label = 0;
    } else if (IsAlnum(host[i]) || host[i] == '-') {
      ++label;
    } else {
      return false;
    }
  }
  return true;
}

// "[...]" holding an IPv6 address (hex digits, ':' and the dots of an embedded IPv4 address).
bool IsBracketedAddress(std::string_view host) {
  // The shortest is "[::]"; 47 leaves 45 characters between the brackets. Only the characters are
  // checked, not their grouping.
  if (host.size() < 4 || host.size() > 47 || host.front() != '[' || host.back() != ']') return false;
  bool colon = false;
  for (char c : host.substr(1, host.size() - 2)) {
    if (c == ':') colon = true;
    else if (!IsHex(c) && c != '.') return false;
  }
  return colon;
}

// The port of ":PORT" text: 1..65535 in at most five digits.
std::optional<int> ReadPort(std::string_view digits) {
  // Five digits at most, so port cannot pass 99999 before the range check.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  int port = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

struct Authority {
  std::string host;  // lower case, brackets kept
  std::optional<int> port;
};

std::optional<Authority> ReadAuthority(std::string_view text) {
  std::string_view host = text;
  std::string_view port;
  const size_t bracket = text.rfind(']');
  const size_t colon = text.rfind(':');
  // A colon counts as the port's only after the last ']': "[::1]" has no port, "[::1]:8080" has
  // 8080.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    // Refused here because an empty port means "none given" further down.
    if (port.empty()) return std::nullopt;
  }
  if (!IsHostName(host) && !IsBracketedAddress(host)) return std::nullopt;
  Authority a{LowerCase(host), std::nullopt};
  if (!port.empty()) {
    a.port = ReadPort(port);
    if (!a.port) return std::nullopt;
  }
  return a;
}

bool IsPathCharacter(char c) {
  if (IsAlnum(c)) return true;
  for (char allowed : std::string_view("-._~/%!$&'()*+,;=:@"))
    if (c == allowed) return true;
  return false;
}

}  // namespace

std::optional<RankHost> ParseRankHost(std::string_view url) {
  if (url.size() > kRankHostMaxLength) return std::nullopt;
  const std::string lower_start = LowerCase(url.substr(0, 8));
  int default_port = 0;
  std::string scheme;
  if (lower_start.rfind("http://", 0) == 0) {
    scheme = "http://";
    default_port = 80;
  } else if (lower_start.rfind("https://", 0) == 0) {
    scheme = "https://";
    default_port = 443;
  } else {
    return std::nullopt;
  }
  std::string_view rest = url.substr(scheme.size());
  const size_t slash = rest.find('/');
  const auto authority = ReadAuthority(rest.substr(0, slash));
  if (!authority) return std::nullopt;
  std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  for (char c : path)
    if (!IsPathCharacter(c)) return std::nullopt;
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  RankHost host;
  const std::string port = authority->port ? ":" + std::to_string(*authority->port) : "";
  host.base_url = scheme + authority->host + port + std::string(path);
  host.name = authority->host + (authority->port && *authority->port != default_port ? port : "");
  return host;
}

std::optional<std::string> ParseRankServerName(std::string_view name) {
  const auto authority = ReadAuthority(name);
  if (!authority) return std::nullopt;
  // Printing the number again drops leading zeros: "host:0443" becomes "host:443".
  return authority->host + (authority->port ? ":" + std::to_string(*authority->port) : "");
}

}  // namespace tam
