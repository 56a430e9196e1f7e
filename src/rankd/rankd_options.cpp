/*
 * Turns the command line into a RankdOptions, starting from the struct's defaults and overwriting
 * only what an option names. ParseRankdOptions walks argv once from left to right, with ReadInt
 * judging the numbers and ReadListen the listening address; the first bad argument ends the parse
 * with a message and no options. A repeated option keeps its last value, except --name, which
 * collects. Only the text of the arguments is judged: no file, port or database they name is
 * touched here.
 */
#include "rankd/rankd_options.h"

#include <charconv>
#include <string_view>

#include "results/rank_host.h"

namespace tam::rankd {
namespace {

// Takes the whole text as one decimal number or nothing: "80x", " 80", "+80" and the empty text
// fail, and so does a number too large for int, which from_chars reports through ec. A minus sign
// does parse, so "-1" is turned down by min and not by the syntax. out changes only on success, so
// a default survives a bad value.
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
  // The last colon splits off the port, since an IPv6 address has colons of its own: "[::1]:8080"
  // gives "[::1]" and "8080". Text without a colon, such as a bare "8080", is refused.
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view address = text.substr(0, colon);
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
    // The brackets only mark off the address on the command line; the host is kept bare, as "::1".
    address = address.substr(1, address.size() - 2);
  }
  if (!ReadInt(text.substr(colon + 1), 0, 65535, port)) return false;
  host = address.empty() ? "0.0.0.0" : std::string(address);
  return true;
}

}  // namespace

std::string RankdHelp() {
  // The defaults and ranges in this text are typed by hand, so a change to RankdOptions or to a
  // range in ParseRankdOptions must be repeated here. Being a raw string, it prints "\xHH" and the
  // double backslash as written, and it may hold quotes and parentheses as long as a closing
  // parenthesis is not directly followed by a quote.
  return R"(Usage: tambala-rankd [OPTION]...
The Tambala ranking server: players register an ID with a public key, the game sends scores as
queries signed for this server to /rank/ranking.asp, and everyone sees the best scores of every
song. The server keeps public keys only: nothing in its database can sign a query.

Options:
  --listen ADDR:PORT     address and port to serve (default 127.0.0.1:8080); "[::1]:8080" for
                         IPv6, ":8080" for every address; port 0 takes a free port. The line
                         "listening on ADDR:PORT" on standard output tells the port taken.
  --name HOST[:PORT]     a name of this server as players write it in the game's RANKING SERVER
                         option (its RANKHOST), without the scheme: "rank.example.org" for
                         https://rank.example.org, "rank.example.org:8080" for
                         http://rank.example.org:8080. Every query and every key is made for
                         the name: a query made for another server is refused. May be given
                         more than once (the first is the one the pages show). Default: the
                         --listen address and port (the machine's host name for every
                         address), without the port when it is 80 (443 with --tls-cert).
  --db PATH|CONNINFO     the database (default tambala-rank.db in the current folder): a file
                         path is an SQLite database (made when missing); "postgresql://..." or
                         a key=value conninfo ("host=... dbname=...") is PostgreSQL, which
                         several tambala-rankd processes may share. A database of an earlier
                         version is brought up to date when it is opened (see below).
  --db-connections N     PostgreSQL connections kept open (default 4, 1..64).
  --threads N            request worker threads (default two per processor core, at least 8;
                         1..256). A worker takes a request once it has arrived whole.
  --max-connections N    connections open at once (default 1024, 16..65536); when full, the
                         one idle longest is closed for a new one.
  --max-connections-per-address N   connections open at once from one address (default 32,
                         0: no cap): an IPv4 address, all of loopback as one, an IPv6 /64.
                         Behind --behind-proxy the proxy on this machine is not capped.
  --window SECONDS       how far a query's time may be from the server's clock (default 300);
                         older or later queries are refused, and their nonces are forgotten.
  --register-rate N      registrations tried per minute per address (default 5, 0: no limit).
  --query-rate N         score queries per minute per address (default 60, 0: no limit). An
                         address is an IPv4 address, all of loopback as one, or an IPv6 /64.
  --new-songs-a-day N    songs new to the server one ID may add in 24 hours (default 100, 0: no
                         limit); a query for one more is refused (422), scores on songs
                         already listed are taken.
  --tls-cert FILE        serve HTTPS with this certificate (PEM, the chain after it) ...
  --tls-key FILE         ... and this private key (PEM).
  --behind-proxy         run behind a TLS-terminating reverse proxy on this machine: the
                         client address is the last one in X-Forwarded-For (the one the proxy
                         wrote; taken from connections of this machine only), and a password
                         registration is accepted when X-Forwarded-Proto is "https".
  --no-request-log       do not write a line per request on standard error.
  --help                 show this text and exit.

Endpoints:
  POST /rank/register    form fields id (1-32 letters or digits), salt and key: the salt the
                         game derives for the ID on this server's name and the Ed25519 public
                         key, both URL-safe base64. Nothing secret: taken over plain HTTP from
                         everywhere, each ID once (the first key keeps it). The game registers
                         an ID by itself the first time it sends with it.
                         Or, for tools: id and password (6-32 letters or digits), taken only
                         over HTTPS or from this machine: the server derives the keys for its
                         first name and forgets the password. This also renews an ID
                         registered by an earlier version, whose password it checks.
  GET  /rank/ranking.asp?rank=QUERY   a score query made by the game.
  GET  /                 the songs, 50 a page, the one added last first (?page=2 and on,
                         with links to the next and previous pages), and how to join;
                         GET /song/CODE the best 50 of a song.
  GET  /api/songs, /api/song/CODE     the same as JSON (/api/songs?page=N likewise).

Databases of an earlier version kept a key derived from each password, which could sign for
its player. Opened by this version, such a player keeps the ID and the scores, but the server
refuses the ID's queries (410) until its owner renews it with the password, as above; the old
key is forgotten then. Queries of earlier versions of the game are refused (426).

The request log never holds a password, a key, a query's signature or the query itself; every
byte a client sent outside printable ASCII is written there as \xHH (a backslash as \\).
)";
}

std::optional<RankdOptions> ParseRankdOptions(int argc, char** argv, std::string* error) {
  RankdOptions o;
  // error may be null; the caller then learns only that parsing failed. Returning nullopt drops
  // the options read so far.
  auto fail = [&](const std::string& why) -> std::optional<RankdOptions> {
    if (error) *error = why;
    return std::nullopt;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Takes the next argument as the option's value and moves i past it, so that the loop does not
    // read it as an option. For "--threads 8" at i = 1, out becomes "8", i becomes 2 and the loop
    // goes on at 3. The argument is taken whatever it looks like: "--db --help" names a database
    // "--help". The form "--threads=8" matches no option and is refused as unknown.
    auto value = [&](std::string_view& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string_view v;
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on after --help, so a bad option later on the line still gives an error
      // instead of the help flag.
      o.help = true;
    } else if (arg == "--behind-proxy") {
      o.behind_proxy = true;
    } else if (arg == "--no-request-log") {
      o.log_requests = false;
    } else if (arg == "--listen") {
      // value must run first: v is filled only when another argument follows. The numeric options
      // below rely on the same order.
      if (!value(v) || !ReadListen(v, o.host, o.port)) return fail("--listen needs ADDR:PORT");
    } else if (arg == "--db") {
      if (!value(v) || v.empty()) return fail("--db needs a path or a PostgreSQL conninfo");
      // v only points into argv; the copy makes the options independent of it.
      o.db = std::string(v);
    } else if (arg == "--name") {
      if (!value(v)) return fail("--name needs a host name");
      const auto name = ParseRankServerName(v);
      if (!name) return fail("--name needs a host name or HOST:PORT, not " + std::string(v));
      // The order given is kept, because the first name is the one the pages show.
      o.names.push_back(*name);
    } else if (arg == "--tls-cert") {
      if (!value(v) || v.empty()) return fail("--tls-cert needs a file");
      o.tls_cert = std::string(v);
    } else if (arg == "--tls-key") {
      if (!value(v) || v.empty()) return fail("--tls-key needs a file");
      o.tls_key = std::string(v);
    } else if (arg == "--db-connections") {
      if (!value(v) || !ReadInt(v, 1, 64, o.db_connections)) return fail("--db-connections needs 1..64");
    } else if (arg == "--threads") {
      // 0, the default that stands for an automatic count, cannot be given by hand: the lowest
      // value taken is 1.
      if (!value(v) || !ReadInt(v, 1, 256, o.threads)) return fail("--threads needs 1..256");
    } else if (arg == "--max-connections") {
      if (!value(v) || !ReadInt(v, 16, 65536, o.max_connections)) return fail("--max-connections needs 16..65536");
    } else if (arg == "--max-connections-per-address") {
      // Unlike --max-connections, this range starts at 0, which means no cap.
      if (!value(v) || !ReadInt(v, 0, 65536, o.max_connections_per_address)) {
        return fail("--max-connections-per-address needs a count");
      }
    } else if (arg == "--window") {
      if (!value(v) || !ReadInt(v, 1, 86400, o.window_seconds)) return fail("--window needs 1..86400 seconds");
    } else if (arg == "--register-rate") {
      // 0 is in range here and for the next two options, and switches the limit off.
      if (!value(v) || !ReadInt(v, 0, 1000000, o.register_per_minute)) return fail("--register-rate needs a count");
    } else if (arg == "--new-songs-a-day") {
      if (!value(v) || !ReadInt(v, 0, 1000000, o.new_songs_a_day)) return fail("--new-songs-a-day needs a count");
    } else if (arg == "--query-rate") {
      if (!value(v) || !ReadInt(v, 0, 1000000, o.query_per_minute)) return fail("--query-rate needs a count");
    } else {
      // An argument that is no option at all, such as a stray file name, ends up here too.
      return fail("unknown option " + std::string(arg) + " (see --help)");
    }
  }
  // Checked after the loop because the two may come in either order. Empty values were refused
  // above, so empty means not given: neither is fine, one alone is an error.
  if (o.tls_cert.empty() != o.tls_key.empty()) return fail("--tls-cert and --tls-key go together");
  return o;
}

}  // namespace tam::rankd
