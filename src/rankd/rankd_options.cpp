/*
 * Turns the command line into a RankdOptions value and holds the help text. Parsing starts from
 * the struct's defaults, walks the arguments once from left to right and overwrites fields as
 * options are recognised, then checks the one rule that spans two options. The first problem ends
 * the parse with a message, so a caller gets either a complete value or an error. A request for
 * help is just recorded as a flag; printing is left to the caller.
 */
#include "rankd/rankd_options.h"

#include <charconv>
#include <string_view>

namespace tam::rankd {
namespace {

// Accepts the text only when the whole of it is one decimal number within min..max. "80x" fails
// because from_chars stops at the x, and empty, overflowing, space-led or "+"-led text fails too.
// `out` is written on success alone, so a refused value leaves the previous setting in place.
bool ReadInt(std::string_view text, int min, int max, int& out) {
  int value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || value < min || value > max) {
    return false;
  }
  out = value;
  return true;
}

// "ADDR:PORT", "[V6ADDR]:PORT" or ":PORT" (every address).
bool ReadListen(std::string_view text, std::string& host, int& port) {
  // The last colon splits the text because an IPv6 address has colons of its own: "[::1]:8080"
  // gives "[::1]" and "8080".
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view address = text.substr(0, colon);
  // The brackets only separate the address from the port, so the host is stored without them, as
  // "::1".
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
    address = address.substr(1, address.size() - 2);
  }
  // The port is read before the host is assigned, so a bad port leaves both outputs as they were.
  if (!ReadInt(text.substr(colon + 1), 0, 65535, port)) return false;
  host = address.empty() ? "0.0.0.0" : std::string(address);
  return true;
}

}  // namespace

std::string RankdHelp() {
  // The defaults and ranges here are written by hand: they must be changed together with
  // RankdOptions and the limits in ParseRankdOptions.
  return R"(Usage: tambala-rankd [OPTION]...
The Tambala ranking server: players register an ID, the game sends scores as signed
queries to /rank/ranking.asp, and everyone sees the best scores of every song.

Options:
  --listen ADDR:PORT     address and port to serve (default 127.0.0.1:8080); "[::1]:8080" for
                         IPv6, ":8080" for every address; port 0 takes a free port. The line
                         "listening on ADDR:PORT" on standard output tells the port taken.
  --db PATH|CONNINFO     the database (default tambala-rank.db in the current folder): a file
                         path is an SQLite database (made when missing); "postgresql://..." or
                         a key=value conninfo ("host=... dbname=...") is PostgreSQL, which
                         several tambala-rankd processes may share.
  --db-connections N     PostgreSQL connections kept open (default 4, 1..64).
  --threads N            request worker threads (default 8, 1..256).
  --window SECONDS       how far a query's time may be from the server's clock (default 300);
                         older or later queries are refused, and their nonces are forgotten.
  --register-rate N      registrations tried per minute per address (default 5, 0: no limit).
  --query-rate N         score queries per minute per address (default 60, 0: no limit).
  --tls-cert FILE        serve HTTPS with this certificate (PEM, the chain after it) ...
  --tls-key FILE         ... and this private key (PEM); registration is then accepted from
                         everywhere, since the password travels encrypted.
  --behind-proxy         run behind a TLS-terminating reverse proxy on this machine: the
                         client address is the last one in X-Forwarded-For, and registration
                         is accepted when X-Forwarded-Proto is "https". Without it,
                         registration is accepted only from loopback addresses.
  --no-request-log       do not write a line per request on standard error.
  --help                 show this text and exit.

Registration carries a password: it is accepted only over HTTPS (--tls-cert and --tls-key, or
a proxy with --behind-proxy) or from this machine.

Endpoints:
  POST /rank/register    form fields id (1-32 letters or digits) and password (6-32 letters or
                         digits); stores the key derived from the password, never the password.
  GET  /rank/ranking.asp?rank=QUERY   a score query made by the game.
  GET  /                 the songs; GET /song/CODE the best 50 of a song.
  GET  /api/songs, /api/song/CODE     the same as JSON.

The request log never holds a password, a query's tag or the query itself.
)";
}

std::optional<RankdOptions> ParseRankdOptions(int argc, char** argv, std::string* error) {
  RankdOptions o;
  auto fail = [&](const std::string& why) -> std::optional<RankdOptions> {
    if (error) *error = why;
    return std::nullopt;
  };
  // Argument 0 is the program name. An option given twice keeps its last value, and --help does
  // not end the loop, so a bad option after it still fails.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Takes the next argument as the option's value and moves `i` past it, so the loop does not
    // read it as an option. It is taken whatever it looks like: "--db --help" names a database
    // called "--help".
    auto value = [&](std::string_view& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string_view v;
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--behind-proxy") {
      o.behind_proxy = true;
    } else if (arg == "--no-request-log") {
      o.log_requests = false;
    } else if (arg == "--listen") {
      if (!value(v) || !ReadListen(v, o.host, o.port)) return fail("--listen needs ADDR:PORT");
    } else if (arg == "--db") {
      if (!value(v) || v.empty()) return fail("--db needs a path or a PostgreSQL conninfo");
      o.db = std::string(v);
    } else if (arg == "--tls-cert") {
      if (!value(v) || v.empty()) return fail("--tls-cert needs a file");
      o.tls_cert = std::string(v);
    } else if (arg == "--tls-key") {
      if (!value(v) || v.empty()) return fail("--tls-key needs a file");
      o.tls_key = std::string(v);
    } else if (arg == "--db-connections") {
      if (!value(v) || !ReadInt(v, 1, 64, o.db_connections)) return fail("--db-connections needs 1..64");
    } else if (arg == "--threads") {
      if (!value(v) || !ReadInt(v, 1, 256, o.threads)) return fail("--threads needs 1..256");
    } else if (arg == "--window") {
      if (!value(v) || !ReadInt(v, 1, 86400, o.window_seconds)) return fail("--window needs 1..86400 seconds");
    } else if (arg == "--register-rate") {
      if (!value(v) || !ReadInt(v, 0, 1000000, o.register_per_minute)) return fail("--register-rate needs a count");
    } else if (arg == "--query-rate") {
      if (!value(v) || !ReadInt(v, 0, 1000000, o.query_per_minute)) return fail("--query-rate needs a count");
    } else {
      return fail("unknown option " + std::string(arg) + " (see --help)");
    }
  }
  // Checked after the loop so that the two options may come in either order; both or neither pass,
  // one alone fails.
  if (o.tls_cert.empty() != o.tls_key.empty()) return fail("--tls-cert and --tls-key go together");
  return o;
}

}  // namespace tam::rankd
