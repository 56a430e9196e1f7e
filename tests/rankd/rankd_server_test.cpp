// The ranking server as a real process on loopback, with SQLite and with PostgreSQL; queries
// are built by the same library the game uses.
#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/rank_crypto.h"
#include "rankd/score_bounds.h"
#include "rankd/support/rankd_harness.h"
#include "rankd/support/rank_database.h"
#include "rankd/support/raw_connection.h"
#include "results/rank_query.h"
#include "results/rank_registration.h"

namespace tam {
namespace {

// The parameter of RankdServerTest: the same tests run once on each database.
enum class Backend { kSqlite, kPostgres };
// GoogleTest finds this overload through the namespace of Backend and uses it to name the
// parameter in failure messages.
void PrintTo(Backend backend, std::ostream* out) {
  *out << (backend == Backend::kSqlite ? "SQLite" : "PostgreSQL");
}

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

RankQueryFields Play(const std::string& id, int32_t score, uint16_t chart = 1) {
  RankQueryFields f;
  f.id = id;
  f.score = score;
  f.song_size = 640;
  f.chart_sums = {chart, 2, 3, 4, 5, 6, 7};
  f.percent = static_cast<uint16_t>(std::clamp(score / 2000, 0, 100));
  f.song_codes = {2004, 3, 15};
  f.time = Now();
  f.nonce = platform::RandomRankNonce();
  return f;
}

// The query of `f` signed with the keys of `password` for the server `name`, as the game makes it.
std::string QueryFor(const RankQueryFields& f, const std::string& password, const std::string& name) {
  return BuildRankQuery(f, name, test::KeysFor(name, f.id, password).secret_key).value();
}

// The registration form of `id` with the keys of `password` for the server `name`.
std::string RegistrationFor(const std::string& id, const std::string& password, const std::string& name) {
  return RankRegistrationForm(id, platform::RankSaltOf(name, id), test::KeysFor(name, id, password).public_key);
}

class RankdServerTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.Path().empty());
    if (GetParam() == Backend::kPostgres) {
      std::string why;
      // Skipping in SetUp also skips the test body. TearDown still runs, but finds no servers to
      // stop.
      if (!postgres_.Start(&why)) GTEST_SKIP() << "PostgreSQL cannot be started here: " << why;
      db_ = postgres_.CreateDatabase("rank");
      ASSERT_FALSE(db_.empty());
    } else {
      // SQLite needs only a path; the file does not exist until a server is started on it.
      db_ = temp_.Path() + "/rank.db";
    }
  }

  // Every server stops cleanly on SIGTERM (under the sanitizers: without a report).
  void TearDown() override {
    for (size_t i = 0; i < servers_.size(); ++i) {
      const int status = servers_[i]->Stop();
      // RequestLogHoldsNoSecret stops its server itself, so Stop runs a second time here; a result
      // of -1 is passed over and not taken for an exit status.
      if (status != -1) {
        EXPECT_EQ(status, 0) << Log(i);
      }
    }
  }

  // Starts a server process (more than one may share the database) and answers its client.
  httplib::Client& StartServer(const std::vector<std::string>& extra = {"--query-rate", "0"},
                               const std::string& db = "") {
    auto process = std::make_unique<test::RankdProcess>();
    const std::string log = temp_.Path() + "/rankd" + std::to_string(servers_.size()) + ".log";
    EXPECT_TRUE(process->Start(db.empty() ? db_ : db, extra, log)) << test::ReadWholeFile(log);
    clients_.push_back(std::make_unique<httplib::Client>("127.0.0.1", process->Port()));
    servers_.push_back(std::move(process));
    return *clients_.back();
  }

  std::string Log(size_t server = 0) {
    return test::ReadWholeFile(temp_.Path() + "/rankd" + std::to_string(server) + ".log");
  }
  // The name server `index` answers to (its address and port: no --name given).
  std::string Name(size_t index = 0) const { return servers_[index]->DefaultName(); }

  // Registers `id` as the game does: the salt and public key of `password` for the server's name.
  int Register(httplib::Client& client, const std::string& id, const std::string& password,
               const std::string& name = "") {
    return PostForm(client, RegistrationFor(id, password, name.empty() ? NameOf(client) : name));
  }
  // Registers with the password, as a tool does.
  static int RegisterWithPassword(httplib::Client& client, const std::string& id, const std::string& password) {
    return PostForm(client, "id=" + id + "&password=" + password);
  }
  static int PostForm(httplib::Client& client, const std::string& form) {
    auto res = client.Post("/rank/register", form, "application/x-www-form-urlencoded");
    return res ? res->status : -1;
  }
  std::string NameOf(httplib::Client& client) const {
    for (size_t i = 0; i < clients_.size(); ++i)
      if (clients_[i].get() == &client) return Name(i);
    return "";
  }

  // The query of `f` signed with the keys of `password` for the server `name`.
  std::string Query(const RankQueryFields& f, const std::string& password, const std::string& name) {
    return QueryFor(f, password, name);
  }
  std::string Query(const RankQueryFields& f, const std::string& password) { return Query(f, password, Name()); }

  // Adds the query to the URL without escaping. Built queries hold only characters that may stand
  // there, and a test can smuggle in a second rank parameter this way.
  static httplib::Result Send(httplib::Client& client, const std::string& query) {
    return client.Get(("/rank/ranking.asp?rank=" + query).c_str());
  }

  // Answers the page, or a text such as "status 404" in its place, so that a failed search prints
  // the reason.
  static std::string Body(httplib::Client& client, const std::string& path) {
    auto res = client.Get(path.c_str());
    return res && res->status == 200 ? res->body : "status " + std::to_string(res ? res->status : -1);
  }

  // Members are destroyed in reverse order: clients first, then the server processes, then
  // PostgreSQL, and the folder with the database and logs last. Keep this order when adding
  // members.
  test::TempFolder temp_{"rankd-test"};
  test::PostgresInstance postgres_;
  std::string db_;
  std::vector<std::unique_ptr<test::RankdProcess>> servers_;
  std::vector<std::unique_ptr<httplib::Client>> clients_;
};

TEST_P(RankdServerTest, RegisteredPlayersScoreIsAcceptedAndShownWithItsSongOnThePagesAndInJson) {
  auto& client = StartServer();
  EXPECT_EQ(Register(client, "Alice", "secret99"), 201);
  auto play = Play("Alice", 123456);
  play.title = "Starfield Run";
  play.artist = "Brasswood Studio";
  auto res = Send(client, Query(play, "secret99"));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
  EXPECT_EQ(res->body, "accepted\n");

  const std::string code = RankSongCode(play);
  const std::string json = Body(client, "/api/song/" + code);
  EXPECT_NE(json.find(R"({"place":1,"player":"Alice","score":123456,"percent":61,)"), std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("title":"Starfield Run","artist":"Brasswood Studio","codes":[2004,3,15],"song_size":640)"),
            std::string::npos) << json;
  const std::string page = Body(client, "/song/" + code);
  EXPECT_NE(page.find("<td class=\"player\">Alice</td><td class=\"num\">123,456</td>"),
            std::string::npos) << page;
  EXPECT_NE(page.find("<h1>Starfield Run</h1>"), std::string::npos) << page;
  EXPECT_NE(page.find("Brasswood Studio \xc2\xb7 Song of 2004-03-15, size 640"), std::string::npos) << page;
  EXPECT_NE(page.find("<code>http://" + Name() + "</code>"), std::string::npos) << "how to join, here too";
  const std::string songs_page = Body(client, "/");
  EXPECT_NE(songs_page.find("href=\"/song/" + code + "\">Starfield Run</a>"), std::string::npos) << songs_page;
  // The songs page says how to join, with the address to give the game.
  EXPECT_NE(songs_page.find("How to join"), std::string::npos);
  EXPECT_NE(songs_page.find("<code>http://" + Name() + "</code>"), std::string::npos) << songs_page;
  const std::string songs = Body(client, "/api/songs");
  EXPECT_NE(songs.find("\"code\":\"" + code + "\",\"title\":\"Starfield Run\""), std::string::npos) << songs;
  EXPECT_NE(songs.find(R"("players":1,"best_score":123456,"best_player":"Alice")"), std::string::npos)
      << songs;
}

// The first title a song is sent with stays its title; a play without one changes nothing.
TEST_P(RankdServerTest, KeepsTheFirstTitleAcceptedForASong) {
  auto& client = StartServer();
  ASSERT_EQ(Register(client, "Alice", "secret99"), 201);
  ASSERT_EQ(Register(client, "Bob", "hunter22"), 201);
  auto first = Play("Alice", 100);
  ASSERT_EQ(Send(client, Query(first, "secret99"))->status, 200);  // no title: none is kept
  auto titled = Play("Alice", 200);
  titled.title = "Neon Circuit";
  titled.artist = "Brasswood";
  ASSERT_EQ(Send(client, Query(titled, "secret99"))->status, 200);
  auto other = Play("Bob", 300);
  other.title = "Something Else <b>";
  other.artist = "Mallory";
  ASSERT_EQ(Send(client, Query(other, "hunter22"))->status, 200);
  const std::string json = Body(client, "/api/song/" + RankSongCode(first));
  EXPECT_NE(json.find(R"("title":"Neon Circuit","artist":"Brasswood")"), std::string::npos) << json;
  EXPECT_EQ(json.find("Something Else"), std::string::npos) << json;
}

TEST_P(RankdServerTest, KeepsTheBestScoreOfEachPlayerOnEachSong) {
  auto& client = StartServer();
  ASSERT_EQ(Register(client, "Alice", "secret99"), 201);
  ASSERT_EQ(Register(client, "Bob", "hunter22"), 201);
  // The best score comes in the middle, so the test fails both for a server that keeps the first
  // score and for one that keeps the last.
  for (int32_t score : {5000, 7000, 6000}) {
    ASSERT_EQ(Send(client, Query(Play("Alice", score), "secret99"))->status, 200);
  }
  // 6500 lies between Alice's last score and her best, so Bob would come first if 6000 had
  // replaced 7000.
  ASSERT_EQ(Send(client, Query(Play("Bob", 6500), "hunter22"))->status, 200);
  // Another first chart sum makes another song code, so this low score opens a list of its own and
  // must not touch the first one.
  ASSERT_EQ(Send(client, Query(Play("Alice", 100, 9), "secret99"))->status, 200);  // other chart

  const std::string first = Body(client, "/api/song/" + RankSongCode(Play("Alice", 0)));
  EXPECT_NE(first.find(R"("players":2,"scores":[{"place":1,"player":"Alice","score":7000,)"),
            std::string::npos) << first;
  EXPECT_NE(first.find(R"({"place":2,"player":"Bob","score":6500,)"), std::string::npos) << first;
  EXPECT_EQ(first.find("\"score\":6000"), std::string::npos);
  const std::string second = Body(client, "/api/song/" + RankSongCode(Play("Alice", 0, 9)));
  EXPECT_NE(second.find(R"("players":1,"scores":[{"place":1,"player":"Alice","score":100,)"),
            std::string::npos) << second;
}

TEST_P(RankdServerTest, RefusedQueriesChangeNothing) {
  auto& client = StartServer();
  ASSERT_EQ(Register(client, "Alice", "secret99"), 201);
  const auto accepted = Play("Alice", 4000);
  const std::string accepted_query = Query(accepted, "secret99");
  ASSERT_EQ(Send(client, accepted_query)->status, 200);

  // The score changed after signing: the signature stays, the numbers are another play's.
  auto changed_score = [&] {
    auto f = Play("Alice", 4001);
    const std::string good = Query(f, "secret99");
    f.score = 9999;
    const std::string body = BuildRankQuery(f, Name(), platform::RankSecretKey()).value();
    return body.substr(0, body.rfind('.')) + good.substr(good.rfind('.'));
  };
  auto at_time = [&](int64_t offset) {
    auto f = Play("Alice", 9000);
    f.time += offset;
    return Query(f, "secret99");
  };
  const std::string old_version =
      "t1.Alice.9000.640.1-2-3-4-5-6-7.4.2004-3-15." + std::to_string(Now()) +
      ".AxQlNkdYaXqLnK2-z-DxAg.T9Ss5v1J1sUiyRSmOWOYeuPbLEsYvggVYP1qRj8nMZ4";
  struct Case {
    const char* what;
    std::string query;
    int status;
  };
  const Case cases[] = {
      {"wrong password", Query(Play("Alice", 9000), "secret98"), 401},
      {"signed for another server", Query(Play("Alice", 9000), "secret99", "rank.example.org"), 401},
      {"replayed query", accepted_query, 409},
      {"changed score", changed_score(), 401},
      {"expired time", at_time(-1000), 403},
      {"time far ahead", at_time(+1000), 403},
      {"unknown ID", Query(Play("Mallory", 9000), "secret99"), 404},
      {"a query of an earlier version", old_version, 426},
      {"malformed", "t2.Alice.9000", 400},
      {"over-long", accepted_query + std::string(240, 'A'), 414},
      {"two queries", accepted_query + "&rank=" + at_time(0), 400},
  };
  for (const auto& c : cases) {
    auto res = Send(client, c.query);
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
    EXPECT_FALSE(res->body.empty()) << c.what;
  }
  EXPECT_EQ(Send(client, old_version)->body, "Refused: Old Version (update the game to send scores)\n");
  const std::string json = Body(client, "/api/song/" + RankSongCode(accepted));
  EXPECT_NE(json.find(R"("players":1,"scores":[{"place":1,"player":"Alice","score":4000,)"),
            std::string::npos) << json;
  EXPECT_EQ(json.find("9000"), std::string::npos) << json;
  EXPECT_EQ(json.find("9999"), std::string::npos) << json;
}

// What the game cannot send is refused with 400 and a short text, and nothing of it is stored;
// the edges the game can reach are taken.
TEST_P(RankdServerTest, RefusesScoresTheGameCannotMake) {
  auto& client = StartServer();
  ASSERT_EQ(Register(client, "Alice", "secret99"), 201);
  const int32_t highest = static_cast<int32_t>(rankd::HighestRankScore(640));
  auto play = [](int32_t score, uint16_t percent, uint16_t song_size, uint16_t chart) {
    auto f = Play("Alice", 0, chart);
    f.score = score;
    f.percent = percent;
    f.song_size = song_size;
    return f;
  };
  struct Case {
    const char* what;
    RankQueryFields fields;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"percent 101", play(4000, 101, 640, 1), 400, "percent 101"},
      {"percent 65535", play(4000, 65535, 640, 1), 400, "percent 65535"},
      {"song size 0", play(4000, 2, 0, 1), 400, "song size 0"},
      {"score -1", play(-1, 0, 640, 1), 400, "impossible score: -1"},
      {"score -2^31", play(INT32_MIN, 0, 640, 1), 400, "impossible score: -2147483648"},
      {"score 2^31-1", play(INT32_MAX, 100, 65535, 1), 400, "impossible score: 2147483647"},
      {"one above the song's highest", play(highest + 1, 100, 640, 1), 400, "impossible score"},
      {"the song's highest", play(highest, 100, 640, 2), 200, "accepted"},
      {"score 0 at 0 percent, song size 1", play(0, 0, 1, 3), 200, "accepted"},
  };
  for (const auto& c : cases) {
    auto res = Send(client, Query(c.fields, "secret99"));
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
    EXPECT_NE(res->body.find(c.says), std::string::npos) << c.what << ": " << res->body;
    EXPECT_LT(res->body.size(), 100u) << c.what;
  }
  // Only the two possible plays are stored: one song each.
  const std::string json = Body(client, "/api/songs");
  EXPECT_NE(json.find(RankSongCode(play(0, 0, 640, 2))), std::string::npos) << json;
  EXPECT_NE(json.find(RankSongCode(play(0, 0, 1, 3))), std::string::npos) << json;
  EXPECT_EQ(json.find(RankSongCode(play(0, 0, 640, 1))), std::string::npos) << json;
  EXPECT_EQ(json.find("2147483647"), std::string::npos) << json;
}

// Registration carries nothing secret: each ID once, the first key keeps it; a salt must be the
// one the game derives for this server's name; tools may still register with a password.
TEST_P(RankdServerTest, RegistersEachIdOnceWithItsFirstKey) {
  auto& client = StartServer({"--register-rate", "0", "--query-rate", "0"});
  EXPECT_EQ(Register(client, "Alice", "secret99"), 201);
  EXPECT_EQ(Register(client, "Alice", "other777"), 409) << "a second registration with another password";
  EXPECT_EQ(Register(client, "Alice", "secret99"), 409) << "and with the same";
  EXPECT_EQ(RegisterWithPassword(client, "Alice", "secret99"), 409);
  const auto& bob = test::KeysFor(Name(), "Bob", "secret99");
  const std::string salt = platform::Base64UrlEncode(platform::RankSaltOf(Name(), "Bob"));
  const std::string key = platform::Base64UrlEncode(bob.public_key);
  struct Case {
    const char* what;
    std::string form;
    int status;
  };
  const Case cases[] = {
      {"ID not letters and digits", "id=Al-ice&salt=" + salt + "&key=" + key, 400},
      {"ID of 33", "id=" + std::string(33, 'a') + "&salt=" + salt + "&key=" + key, 400},
      {"no key", "id=Bob&salt=" + salt, 400},
      {"a salt cut short", "id=Bob&salt=" + salt.substr(2) + "&key=" + key, 400},
      {"a key that is no point of the curve", "id=Bob&salt=" + salt + "&key=" + std::string(43, 'A'), 400},
      {"a salt for another server name",
       "id=Bob&salt=" + platform::Base64UrlEncode(platform::RankSaltOf("rank.example.org", "Bob")) + "&key=" + key,
       421},
      {"another ID's salt", "id=Bob&salt=" + platform::Base64UrlEncode(platform::RankSaltOf(Name(), "Bob2")) +
                                "&key=" + key, 421},
      {"a field too many", "id=Bob&salt=" + salt + "&key=" + key + "&password=secret99", 400},
      {"a password too short", "id=Bob&password=short", 400},
      {"a password not letters and digits", "id=Bob&password=not%20letters", 400},
      {"nothing but the ID", "id=Bob", 400},
  };
  for (const Case& c : cases) EXPECT_EQ(PostForm(client, c.form), c.status) << c.what;
  EXPECT_EQ(PostForm(client, "id=Bob&salt=" + salt + "&key=" + key), 201);
  EXPECT_EQ(RegisterWithPassword(client, "Carol", "secret99"), 201) << "a tool on this machine";
  // The first key still holds for Alice; the server derived Carol's keys as the game does.
  EXPECT_EQ(Send(client, Query(Play("Alice", 1), "secret99"))->status, 200);
  EXPECT_EQ(Send(client, Query(Play("Alice", 2), "other777"))->status, 401);
  EXPECT_EQ(Send(client, Query(Play("Bob", 3), "secret99"))->status, 200);
  EXPECT_EQ(Send(client, Query(Play("Carol", 4), "secret99"))->status, 200);
}

TEST_P(RankdServerTest, LimitsAttemptsPerAddress) {
  // Registrations and queries are counted apart: after three attempts to register, all three
  // queries still pass. The third registration and the fourth query are each one over their limit.
  auto& client = StartServer({"--register-rate", "2", "--query-rate", "3"});
  EXPECT_EQ(Register(client, "Alice", "secret99"), 201);
  EXPECT_EQ(Register(client, "Bob", "secret99"), 201);
  EXPECT_EQ(Register(client, "Carol", "secret99"), 429);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Send(client, Query(Play("Alice", i), "secret99"))->status, 200);
  auto res = Send(client, Query(Play("Alice", 99), "secret99"));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 429);
  EXPECT_EQ(res->get_header_value("Retry-After"), "60");
}

TEST_P(RankdServerTest, RequestLogHoldsNoSecret) {
  auto& client = StartServer();
  ASSERT_EQ(Register(client, "Alice", "secret99"), 201);
  ASSERT_EQ(RegisterWithPassword(client, "Bob", "hunter22"), 201);
  const auto play = Play("Alice", 777);
  const std::string good = Query(play, "secret99");
  const std::string bad = Query(Play("Alice", 778), "wrongpass1");
  ASSERT_EQ(Send(client, good)->status, 200);
  ASSERT_EQ(Send(client, bad)->status, 401);
  ASSERT_EQ(servers_[0]->Stop(), 0);  // a clean stop on SIGTERM
  const std::string log = Log();
  EXPECT_NE(log.find("POST /rank/register 201 id=Alice"), std::string::npos) << log;
  EXPECT_NE(log.find("GET /rank/ranking.asp 200 id=Alice song=" + RankSongCode(play) + " score=777"),
            std::string::npos) << log;
  EXPECT_NE(log.find("GET /rank/ranking.asp 401"), std::string::npos) << log;
  for (const std::string& secret : {std::string("secret99"), std::string("wrongpass1"), std::string("hunter22"),
                                   good.substr(good.rfind('.') + 1), bad.substr(bad.rfind('.') + 1),
                                   platform::Base64UrlEncode(test::KeysFor(Name(), "Alice", "secret99").public_key)}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
  }
}

// Everything the database holds of a player (a backup, a leaked copy, an operator's view) signs
// no query: a server on a copy of the database refuses every query not signed with the
// player's secret key, which only the player's password makes.
TEST_P(RankdServerTest, ACopiedDatabaseCannotPostAScore) {
  auto& client = StartServer();
  ASSERT_EQ(Register(client, "Alice", "secret99"), 201);
  ASSERT_EQ(RegisterWithPassword(client, "Bob", "hunter22"), 201);
  const auto rows = test::QueryDatabase(db_, "SELECT id, salt, public_key, old_key FROM players ORDER BY id");
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 2u);
  for (const auto& row : *rows) {
    SCOPED_TRACE(row[0]);
    const std::string password = row[0] == "Alice" ? "secret99" : "hunter22";
    EXPECT_EQ(row[2], platform::Base64UrlEncode(test::KeysFor(Name(), row[0], password).public_key))
        << "the public key and nothing more";
    EXPECT_EQ(row[3], "") << "no key derived from the password";
    // Every secret key one can make of what the row holds.
    std::vector<platform::RankSecretKey> forged(3);
    const auto salt = platform::Base64UrlDecode(row[1]).value();
    const auto public_key = platform::Base64UrlDecode(row[2]).value();
    std::copy(public_key.begin(), public_key.end(), forged[0].Bytes().begin() + 32);  // no seed, its key
    std::copy(public_key.begin(), public_key.end(), forged[1].Bytes().begin());       // the key as seed
    std::copy(public_key.begin(), public_key.end(), forged[1].Bytes().begin() + 32);
    std::copy(salt.begin(), salt.end(), forged[2].Bytes().begin());                   // the salt as seed
    std::copy(public_key.begin(), public_key.end(), forged[2].Bytes().begin() + 32);
    for (const auto& key : forged) {
      const std::string query = BuildRankQuery(Play(row[0], 999999), Name(), key).value();
      auto res = Send(client, query);
      ASSERT_TRUE(res);
      EXPECT_EQ(res->status, 401) << res->body;
    }
  }
  EXPECT_EQ(Body(client, "/api/songs"), "{\"songs\":[],\"page\":1,\"previous\":null,\"next\":null}\n")
      << "no forged score got in";
  EXPECT_EQ(Send(client, Query(Play("Alice", 5), "secret99"))->status, 200) << "the player still can";
}

// A query is made for one server: a second server with another name, even on a copy of the
// first one's database (the same IDs and keys), refuses it.
TEST_P(RankdServerTest, AQueryMadeForOneServerIsRefusedByAnother) {
  auto& a = StartServer({"--query-rate", "0", "--name", "a.example.org"});
  auto& b = StartServer({"--query-rate", "0", "--name", "b.example.org"});
  ASSERT_EQ(Register(a, "Alice", "secret99", "a.example.org"), 201);
  EXPECT_EQ(Register(b, "Alice", "secret99", "b.example.org"), 409) << "one database: the ID is taken";
  EXPECT_EQ(Register(b, "Bob", "secret99", "a.example.org"), 421) << "a salt for a's name";
  const std::string for_a = Query(Play("Alice", 1234), "secret99", "a.example.org");
  auto refused = Send(b, for_a);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401) << refused->body;
  EXPECT_EQ(Send(a, for_a)->status, 200) << "the server it was made for takes it (the nonce is unused)";
  EXPECT_EQ(Send(b, Query(Play("Alice", 1), "secret99", "b.example.org"))->status, 401)
      << "nor do keys made for a work for b";
}

// A server may answer to several names: a query made for any of them is taken.
TEST_P(RankdServerTest, AServerOfSeveralNamesTakesQueriesForEach) {
  auto& client = StartServer({"--query-rate", "0", "--name", "rank.example.org", "--name", "Old.Example.org:8080"});
  ASSERT_EQ(Register(client, "Alice", "secret99", "old.example.org:8080"), 201);
  EXPECT_EQ(Send(client, Query(Play("Alice", 1), "secret99", "old.example.org:8080"))->status, 200);
  EXPECT_EQ(Send(client, Query(Play("Alice", 2), "secret99", "rank.example.org"))->status, 401)
      << "the key is the one of the name it was registered for";
  EXPECT_NE(Body(client, "/").find("<code>http://rank.example.org</code>"), std::string::npos)
      << "the pages show the first name";
}

// A database of the earlier version: its players kept keys derived from the password. Opened by
// this version, the IDs and scores stay; the old queries are refused as of an old version, the
// ID takes no query until its owner renews it with the password, and then goes on as any other.
TEST_P(RankdServerTest, IdsOfAnEarlierDatabaseAreKeptAndRenewedWithTheirPassword) {
  const std::string code = RankSongCode(Play("Alice", 0));
  ASSERT_TRUE(test::WriteOldDatabase(db_, "Alice", "secret99", code, 5000));
  auto& client = StartServer({"--query-rate", "0", "--register-rate", "0"});
  std::string json = Body(client, "/api/song/" + code);
  EXPECT_NE(json.find(R"("title":"","artist":"")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"({"place":1,"player":"Alice","score":5000,)"), std::string::npos) << json;

  auto refused = Send(client, Query(Play("Alice", 6000), "secret99"));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 410) << refused->body;
  EXPECT_EQ(Register(client, "Alice", "secret99"), 409) << "nobody claims the ID with a key";
  EXPECT_EQ(RegisterWithPassword(client, "Alice", "secret98"), 401) << "the renewal checks the password";
  EXPECT_EQ(Send(client, Query(Play("Alice", 6000), "secret99"))->status, 410);
  EXPECT_EQ(RegisterWithPassword(client, "Alice", "secret99"), 200);
  EXPECT_EQ(RegisterWithPassword(client, "Alice", "secret99"), 409) << "renewed once";
  const auto rows = test::QueryDatabase(db_, "SELECT old_key FROM players WHERE id = 'Alice'");
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0][0], "") << "the old key is forgotten";

  auto renewed = Play("Alice", 6000);
  renewed.title = "Starfield Run";
  EXPECT_EQ(Send(client, Query(renewed, "secret99"))->status, 200);
  json = Body(client, "/api/song/" + code);
  EXPECT_NE(json.find(R"("title":"Starfield Run")"), std::string::npos) << "an old song takes its first title";
  EXPECT_NE(json.find(R"({"place":1,"player":"Alice","score":6000,)"), std::string::npos) << json;
  EXPECT_EQ(Register(client, "Bob", "hunter22"), 201) << "new players join as ever";
  // A second start finds the database up to date and changes nothing.
  ASSERT_EQ(servers_[0]->Stop(), 0);
  auto& again = StartServer({"--query-rate", "0"});
  EXPECT_EQ(Send(again, Query(Play("Alice", 7000), "secret99", Name(1)))->status, 401)
      << "the keys are made for the first server's name";
  EXPECT_NE(Body(again, "/api/song/" + code).find(R"("title":"Starfield Run")"), std::string::npos);
}

TEST_P(RankdServerTest, TwoServersOnOneDatabaseKeepTheBestAndRefuseReplays) {
  auto& first = StartServer({"--query-rate", "0", "--name", "rank.example.org"});
  auto& second = StartServer({"--query-rate", "0", "--name", "rank.example.org"});
  const std::string name = "rank.example.org";
  ASSERT_EQ(Register(first, "Alice", "secret99", name), 201);
  EXPECT_EQ(Register(second, "Alice", "secret99", name), 409);
  ASSERT_EQ(Register(second, "Bob", "hunter22", name), 201);

  // Several threads send to both servers at once; the best of each player survives.
  std::vector<int32_t> scores(40);
  std::mt19937 random(14);
  for (auto& s : scores) s = static_cast<int32_t>(random() % 100000);
  std::vector<std::string> queries;
  for (size_t i = 0; i < scores.size(); ++i) {
    queries.push_back(i % 2 ? Query(Play("Bob", scores[i]), "hunter22", name)
                            : Query(Play("Alice", scores[i]), "secret99", name));
  }
  std::atomic<int> accepted{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      httplib::Client client("127.0.0.1", servers_[t % 2]->Port());
      for (size_t i = t; i < queries.size(); i += 4) {
        auto res = Send(client, queries[i]);
        if (res && res->status == 200) ++accepted;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(accepted.load(), static_cast<int>(queries.size()));
  int32_t best_alice = 0, best_bob = 0;
  for (size_t i = 0; i < scores.size(); ++i) (i % 2 ? best_bob : best_alice) = std::max(i % 2 ? best_bob : best_alice, scores[i]);
  const std::string json = Body(first, "/api/song/" + RankSongCode(Play("Alice", 0)));
  EXPECT_NE(json.find("\"player\":\"Alice\",\"score\":" + std::to_string(best_alice) + ","), std::string::npos) << json;
  EXPECT_NE(json.find("\"player\":\"Bob\",\"score\":" + std::to_string(best_bob) + ","), std::string::npos) << json;

  // One query sent to both servers at once is taken once.
  for (int round = 0; round < 5; ++round) {
    const std::string query = Query(Play("Alice", 5), "secret99", name);
    std::atomic<int> ok{0}, replayed{0};
    std::thread a([&] {
      httplib::Client c("127.0.0.1", servers_[0]->Port());
      auto r = Send(c, query);
      if (r && r->status == 200) ++ok;
      if (r && r->status == 409) ++replayed;
    });
    std::thread b([&] {
      httplib::Client c("127.0.0.1", servers_[1]->Port());
      auto r = Send(c, query);
      if (r && r->status == 200) ++ok;
      if (r && r->status == 409) ++replayed;
    });
    a.join();
    b.join();
    EXPECT_EQ(ok.load(), 1);
    EXPECT_EQ(replayed.load(), 1);
  }
}

// A server killed (SIGKILL) while eight clients send scores has stored every query it answered
// "accepted": its nonce, and a best score at least as high on its chart.
TEST_P(RankdServerTest, KilledWhileTakingScoresLosesNoneItAccepted) {
  StartServer();
  test::RankdProcess& server = *servers_.back();
  constexpr int kPlayers = 4;
  constexpr int kQueries = 6000;
  std::vector<RankQueryFields> plays;
  std::vector<std::string> queries;
  for (int p = 0; p < kPlayers; ++p) {
    const std::string id = "Crowd" + std::to_string(p);
    ASSERT_EQ(Register(*clients_.back(), id, "secret99"), 201);
  }
  for (int i = 0; i < kQueries; ++i) {
    plays.push_back(Play("Crowd" + std::to_string(i % kPlayers), (i * 7919) % 200000,
                         static_cast<uint16_t>(i % 10)));
    queries.push_back(Query(plays.back(), "secret99"));
  }
  std::atomic<size_t> next{0};
  std::atomic<int> accepted_count{0};
  std::vector<char> accepted(kQueries, 0);
  std::vector<std::thread> senders;
  for (int c = 0; c < 8; ++c) {
    senders.emplace_back([&] {
      httplib::Client client("127.0.0.1", server.Port());
      client.set_keep_alive(true);
      for (size_t i = next++; i < queries.size(); i = next++) {
        auto res = Send(client, queries[i]);
        if (!res) break;  // the server is gone
        if (res->status == 200 && res->body == "accepted\n") {
          accepted[i] = 1;
          ++accepted_count;
        }
      }
    });
  }
  while (accepted_count < 1500 && next < queries.size()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  server.Kill();
  for (auto& t : senders) t.join();
  ASSERT_GE(accepted_count, 1500);

  const auto nonces = test::QueryDatabase(db_, "SELECT COUNT(*) FROM nonces");
  ASSERT_TRUE(nonces && nonces->size() == 1);
  EXPECT_GE(std::stoi((*nonces)[0][0]), accepted_count.load());
  std::map<std::string, int32_t> best;  // song code and player: the best score accepted
  for (int i = 0; i < kQueries; ++i) {
    if (!accepted[i]) continue;
    int32_t& kept = best[RankSongCode(plays[i]) + " " + plays[i].id];
    kept = std::max(kept, plays[i].score);
  }
  const auto rows = test::QueryDatabase(db_, "SELECT song, player, score FROM scores");
  ASSERT_TRUE(rows);
  std::map<std::string, int32_t> stored;
  for (const auto& row : *rows) stored[row[0] + " " + row[1]] = std::stoi(row[2]);
  for (const auto& [key, score] : best) EXPECT_GE(stored[key], score) << key;
}

// How many times `needle` is in `text`.
size_t Count(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

// The song list comes in pages of 50, the song added last first, each with links to the newer
// and older pages.
TEST_P(RankdServerTest, ListsTheSongsInPagesOfFiftyTheNewestFirst) {
  auto& client = StartServer({"--query-rate", "0", "--new-songs-a-day", "0"});
  ASSERT_EQ(Register(client, "Alice", "secret99"), 201);
  for (uint16_t chart = 1; chart <= 120; ++chart) {
    auto play = Play("Alice", 1000 + chart, chart);
    play.title = "Song " + std::to_string(chart);
    ASSERT_EQ(Send(client, Query(play, "secret99"))->status, 200) << chart;
  }
  // A new score on an old song does not make it new.
  ASSERT_EQ(Send(client, Query(Play("Alice", 9999, 1), "secret99"))->status, 200);

  struct Case {
    std::string path;
    int first, last;  // the charts (titles) of the page's first and last song
    std::string previous, next;
  };
  const Case cases[] = {
      {"/api/songs", 120, 71, "null", "\"/api/songs?page=2\""},
      {"/api/songs?page=1", 120, 71, "null", "\"/api/songs?page=2\""},
      {"/api/songs?page=2", 70, 21, "\"/api/songs?page=1\"", "\"/api/songs?page=3\""},
      {"/api/songs?page=3", 20, 1, "\"/api/songs?page=2\"", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string json = Body(client, c.path);
    const int count = c.first - c.last + 1;
    EXPECT_EQ(Count(json, "\"title\":"), static_cast<size_t>(count)) << json;
    const size_t first = json.find("\"title\":\"Song " + std::to_string(c.first) + "\"");
    const size_t last = json.find("\"title\":\"Song " + std::to_string(c.last) + "\"");
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(last, std::string::npos);
    EXPECT_LE(first, last) << "the newest first";
    EXPECT_NE(json.find("\"previous\":" + c.previous + ",\"next\":" + c.next + "}"), std::string::npos) << json;
  }
  EXPECT_NE(Body(client, "/api/songs?page=3").find("\"title\":\"Song 1\",\"artist\":\"\",\"codes\":[2004,3,15],"
                                                   "\"song_size\":640,\"label\":\"Song 1\",\"players\":1,"
                                                   "\"best_score\":9999,"),
            std::string::npos);
  EXPECT_EQ(Body(client, "/api/songs?page=4"), "{\"songs\":[],\"page\":4,\"previous\":\"/api/songs?page=3\",\"next\":null}\n");

  const std::string page = Body(client, "/?page=2");
  EXPECT_EQ(Count(page, "<a href=\"/song/"), 50u);
  EXPECT_NE(page.find(">Song 70</a>"), std::string::npos);
  EXPECT_EQ(page.find(">Song 71</a>"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"/?page=1\">\xe2\x86\x90 Newer songs</a>"), std::string::npos) << page;
  EXPECT_NE(page.find("<a href=\"/?page=3\">Older songs \xe2\x86\x92</a>"), std::string::npos) << page;
  const std::string first_page = Body(client, "/");
  EXPECT_EQ(first_page.find("Newer songs"), std::string::npos);
  EXPECT_NE(first_page.find("<a href=\"/?page=2\">"), std::string::npos);
  EXPECT_EQ(Body(client, "/?page=3").find("Older songs"), std::string::npos);
  for (const char* bad : {"/?page=0", "/?page=-1", "/?page=two", "/api/songs?page=", "/?page=100001"}) {
    auto res = client.Get(bad);
    ASSERT_TRUE(res) << bad;
    EXPECT_EQ(res->status, 400) << bad;
  }
}

// One ID adds at most --new-songs-a-day songs new to the server in a day; its scores on songs
// already listed, and other IDs' new songs, are taken as ever.
TEST_P(RankdServerTest, LimitsTheNewSongsOneIdAddsADay) {
  auto& client = StartServer({"--query-rate", "0", "--new-songs-a-day", "3"});
  ASSERT_EQ(Register(client, "Alice", "secret99"), 201);
  ASSERT_EQ(Register(client, "Bob", "hunter22"), 201);
  for (uint16_t chart = 1; chart <= 3; ++chart) {
    ASSERT_EQ(Send(client, Query(Play("Alice", 100, chart), "secret99"))->status, 200) << chart;
  }
  const std::string query = Query(Play("Alice", 100, 4), "secret99");
  auto refused = Send(client, query);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 422);
  EXPECT_EQ(refused->body, "this ID added 3 new songs in the last 24 hours; scores on songs already listed are taken\n");
  EXPECT_EQ(Send(client, Query(Play("Alice", 200, 2), "secret99"))->status, 200) << "a song already listed";
  EXPECT_EQ(Send(client, Query(Play("Bob", 300, 4), "hunter22"))->status, 200) << "another ID's new song";
  EXPECT_EQ(Send(client, query)->status, 200) << "the refused query's song is listed now, its nonce unused";
  EXPECT_EQ(Send(client, Query(Play("Alice", 100, 5), "secret99"))->status, 422);
  const std::string json = Body(client, "/api/songs");
  EXPECT_EQ(Count(json, "\"code\":"), 4u) << json;
}

// New songs of one ID sent at once to two servers on one database, so that each server's writer
// commits several of them in one group: every one counts towards the day's share, within a group
// and across the servers, and exactly the share is added.
TEST_P(RankdServerTest, NewSongsSentAtOnceToTwoServersStopAtTheDaysShare) {
  constexpr int kShare = 5;
  const std::string name = "rank.example.org";
  const std::vector<std::string> options = {"--query-rate", "0", "--name", name, "--new-songs-a-day",
                                            std::to_string(kShare)};
  ASSERT_EQ(Register(StartServer(options), "Alice", "secret99", name), 201);
  StartServer(options);
  std::vector<std::string> queries;
  for (uint16_t chart = 1; chart <= 64; ++chart) queries.push_back(Query(Play("Alice", 100, chart), "secret99", name));
  std::atomic<size_t> next{0};
  std::atomic<int> accepted{0}, refused{0}, other{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&, t] {
      httplib::Client client("127.0.0.1", servers_[t % 2]->Port());
      client.set_keep_alive(true);
      for (size_t i = next++; i < queries.size(); i = next++) {
        auto res = Send(client, queries[i]);
        if (res && res->status == 200) {
          ++accepted;
        } else if (res && res->status == 422) {
          ++refused;
        } else {
          ++other;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(accepted.load(), kShare);
  EXPECT_EQ(refused.load(), static_cast<int>(queries.size()) - kShare);
  EXPECT_EQ(other.load(), 0);
  const auto songs = test::QueryDatabase(db_, "SELECT COUNT(*) FROM songs WHERE added_by = 'Alice'");
  ASSERT_TRUE(songs && songs->size() == 1);
  EXPECT_EQ((*songs)[0][0], std::to_string(kShare));
}

// The function at the end supplies the suffix of each test name, Sqlite or Postgres, in place of a
// bare index, so that one database can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Databases, RankdServerTest,
                         ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         [](const auto& param_info) {
                           return param_info.param == Backend::kSqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace tam

namespace tam {
namespace {

// The song page as a real browser builds it: headless Chromium loads it from the server.
// PostgreSQL restarted under the server: the scores of the group that meets the cut sessions
// are refused with 503 (none is answered accepted and lost), then the server takes scores again.
TEST(RankdOnPostgres, ADatabaseRestartIsRefusedWith503ThenScoresAreTakenAgain) {
  test::PostgresInstance postgres;
  std::string why;
  if (!postgres.Start(&why)) GTEST_SKIP() << "PostgreSQL cannot be started here: " << why;
  const std::string db = postgres.CreateDatabase("rank");
  ASSERT_FALSE(db.empty());
  test::TempFolder temp("rankd-test");
  test::RankdProcess server;
  const std::string log = temp.Path() + "/rankd.log";
  ASSERT_TRUE(server.Start(db, {"--query-rate", "0"}, log)) << test::ReadWholeFile(log);
  httplib::Client client("127.0.0.1", server.Port());
  ASSERT_EQ(client.Post("/rank/register", RegistrationFor("Alice", "secret99", server.DefaultName()),
                        "application/x-www-form-urlencoded")->status, 201);
  auto send = [&](int32_t score, uint16_t chart) {
    auto res = client.Get(("/rank/ranking.asp?rank=" +
                           QueryFor(Play("Alice", score, chart), "secret99", server.DefaultName())).c_str());
    return res ? res->status : -1;
  };
  ASSERT_EQ(send(1000, 1), 200);
  ASSERT_TRUE(postgres.Restart(&why)) << why;
  std::vector<int> statuses;
  for (int i = 0; i < 20 && (statuses.empty() || statuses.back() != 200); ++i) {
    statuses.push_back(send(2000 + i, static_cast<uint16_t>(2 + i)));
    if (statuses.back() != 200) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(statuses.back(), 200);
  for (size_t i = 0; i + 1 < statuses.size(); ++i) EXPECT_EQ(statuses[i], 503) << i;
  // Every score answered accepted is stored; none of those refused is.
  const auto rows = test::QueryDatabase(db, "SELECT score FROM scores ORDER BY score");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0][0], "1000");
  EXPECT_EQ((*rows)[1][0], std::to_string(2000 + statuses.size() - 1));
  EXPECT_EQ(server.Stop(), 0) << test::ReadWholeFile(log);
}

TEST(RankdPageInBrowser, ChromiumShowsTheTopScoresUnderTheSongsTitle) {
  if (test::RunToEnd({"sh", "-c", "command -v chromium"}, "/dev/null") != 0) {
    GTEST_SKIP() << "Chromium is not installed";
  }
  test::TempFolder temp("rankd-browser");
  test::RankdProcess server;
  const std::string log = temp.Path() + "/rankd.log";
  ASSERT_TRUE(server.Start(temp.Path() + "/rank.db", {}, log)) << test::ReadWholeFile(log);
  httplib::Client client("127.0.0.1", server.Port());
  ASSERT_EQ(client.Post("/rank/register", RegistrationFor("Alice", "secret99", server.DefaultName()),
                        "application/x-www-form-urlencoded")->status, 201);
  auto play = Play("Alice", 654321);
  play.title = "Paper Lanterns";
  play.artist = "Brasswood Studio";
  ASSERT_EQ(client.Get(("/rank/ranking.asp?rank=" + QueryFor(play, "secret99", server.DefaultName())).c_str())->status,
            200);

  const std::string dom = temp.Path() + "/dom.html";
  const std::string url =
      "http://127.0.0.1:" + std::to_string(server.Port()) + "/song/" + RankSongCode(play);
  // Chromium keeps its profile in the test's folder, never in a home.
  ASSERT_EQ(test::RunToEnd({"sh", "-c",
                            "exec chromium --headless --no-sandbox --disable-gpu "
                            "--user-data-dir='" + temp.Path() + "/profile' --dump-dom '" + url +
                                "' > '" + dom + "'"},
                           temp.Path() + "/chromium.log"),
            0) << test::ReadWholeFile(temp.Path() + "/chromium.log");
  const std::string text = test::ReadWholeFile(dom);
  EXPECT_NE(text.find("<title>Paper Lanterns \xe2\x80\x94 Tambala Ranking</title>"), std::string::npos) << text;
  EXPECT_NE(text.find("<h1>Paper Lanterns</h1>"), std::string::npos) << text;
  EXPECT_NE(text.find("<td class=\"player\">Alice</td><td class=\"num\">654,321</td>"),
            std::string::npos) << text;
  EXPECT_NE(text.find("Top 1 of 1 player"), std::string::npos);
}

}  // namespace
}  // namespace tam

namespace tam {
namespace {

// Behind a TLS proxy, a registration with a password is taken only when the proxy says the
// client used HTTPS, one with a public key also over HTTP; the rate limit counts the client's
// address, not the proxy's.
TEST(RankdBehindProxy, TakesPasswordsOnlyOverHttpsAndLimitsTheClientAddress) {
  test::TempFolder temp("rankd-proxy");
  test::RankdProcess server;
  const std::string log = temp.Path() + "/rankd.log";
  ASSERT_TRUE(server.Start(temp.Path() + "/rank.db", {"--behind-proxy", "--register-rate", "1"}, log))
      << test::ReadWholeFile(log);
  httplib::Client client("127.0.0.1", server.Port());
  auto post = [&](const std::string& form, const std::string& proto, const std::string& address) {
    httplib::Headers headers = {{"X-Forwarded-For", "198.51.100.7, " + address},
                                {"X-Forwarded-Proto", proto}};
    auto res = client.Post("/rank/register", headers, form, "application/x-www-form-urlencoded");
    return res ? res->status : -1;
  };
  auto with_password = [](const std::string& id) { return "id=" + id + "&password=secret99"; };
  EXPECT_EQ(post(with_password("Alice"), "http", "203.0.113.4"), 403);
  EXPECT_EQ(post(with_password("Alice"), "https", "203.0.113.5"), 201);
  EXPECT_EQ(post(with_password("Bob"), "https", "203.0.113.5"), 429);  // one a minute for that client
  EXPECT_EQ(post(with_password("Bob"), "https", "203.0.113.6"), 201);  // another client behind the same proxy
  EXPECT_EQ(post(RegistrationFor("Carol", "secret99", server.DefaultName()), "http", "203.0.113.7"), 201)
      << "a public key comes over plain HTTP";
  server.Stop();
  EXPECT_NE(test::ReadWholeFile(log).find(" 203.0.113.6 POST /rank/register 201 id=Bob"),
            std::string::npos) << test::ReadWholeFile(log);
}

// Whatever bytes a client sends in the method, the path or X-Forwarded-For, the request log
// gets them escaped: one line per request, printable ASCII only.
TEST(RankdRequestLog, EscapesEveryByteOutsidePrintableAscii) {
  test::TempFolder temp("rankd-log");
  test::RankdProcess server;
  const std::string log = temp.Path() + "/rankd.log";
  ASSERT_TRUE(server.Start(temp.Path() + "/rank.db", {"--behind-proxy"}, log)) << test::ReadWholeFile(log);
  const std::string requests[] = {
      "\x1b[31mGET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
      "GET /%1b%5b2J%0d%0a2027-01-01T00:00:00Z%20127.0.0.1%20GET%20/%20200 HTTP/1.1\r\nHost: x\r\n"
      "Connection: close\r\n\r\n",
      "GET /api/songs HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: 198.51.100.1, 203.0.113.9\x1b]0;owned\x07\r\n"
      "Connection: close\r\n\r\n",
      "GET /api/songs HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: caf\xc3\xa9\x7f\r\nConnection: close\r\n\r\n",
  };
  for (const std::string& request : requests) {
    test::RawConnection connection(server.Port());
    ASSERT_TRUE(connection.Send(request));
    EXPECT_FALSE(connection.Receive(5000).empty());
  }
  ASSERT_EQ(server.Stop(), 0);
  const std::string text = test::ReadWholeFile(log);
  size_t lines = 0;
  for (const char c : text) {
    if (c == '\n') {
      ++lines;
      continue;
    }
    ASSERT_TRUE(c >= 0x20 && c < 0x7f) << "byte " << int(static_cast<unsigned char>(c)) << " in\n" << text;
  }
  EXPECT_EQ(lines, std::size(requests)) << "one line a request:\n" << text;
  EXPECT_NE(text.find(" 127.0.0.1 \\x1b[31mGET "), std::string::npos) << text;
  EXPECT_NE(text.find(" GET /\\x1b[2J\\x0d\\x0a2027-01-01T00:00:00Z 127.0.0.1 GET / 200 404"), std::string::npos)
      << text;
  EXPECT_NE(text.find(" 203.0.113.9\\x1b]0;owned\\x07 GET /api/songs 200"), std::string::npos) << text;
  EXPECT_NE(text.find(" caf\\xc3\\xa9\\x7f GET /api/songs 200"), std::string::npos) << text;
}

// The SQLite database and its WAL files are readable by the server's user only: when the server
// makes them, and when an earlier server left them readable by everyone.
TEST(RankdDatabaseFiles, AreReadableAndWritableByTheirOwnerOnly) {
  test::TempFolder temp("rankd-modes");
  const std::string db = temp.Path() + "/rank.db";
  const std::string log = temp.Path() + "/rankd.log";
  auto modes = [&] {
    std::string text;
    for (const std::string& path : {db, db + "-wal", db + "-shm"}) {
      struct stat st {};
      text += path.substr(temp.Path().size() + 1) + " ";
      text += stat(path.c_str(), &st) == 0 ? std::to_string(st.st_mode & 0777) : std::string("missing");
      text += "\n";
    }
    return text;
  };
  const std::string owner_only = "rank.db 384\nrank.db-wal 384\nrank.db-shm 384\n";  // 0600
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "an earlier database readable by everyone" : "a new database");
    if (earlier) {
      for (const std::string& path : {db, db + "-wal", db + "-shm"}) {
        if (FILE* f = std::fopen(path.c_str(), "ab")) std::fclose(f);
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
      }
    }
    test::RankdProcess server;
    ASSERT_TRUE(server.Start(db, {"--query-rate", "0"}, log)) << test::ReadWholeFile(log);
    httplib::Client client("127.0.0.1", server.Port());
    const std::string id = earlier ? "Bob" : "Alice";
    ASSERT_EQ(client.Post("/rank/register", RegistrationFor(id, "secret99", server.DefaultName()),
                          "application/x-www-form-urlencoded")->status, 201);
    ASSERT_EQ(client.Get(("/rank/ranking.asp?rank=" + QueryFor(Play(id, 100), "secret99", server.DefaultName()))
                             .c_str())->status, 200);
    EXPECT_EQ(modes(), owner_only) << "while serving";
    ASSERT_EQ(server.Stop(), 0);
  }
}

// The status line's number of the answer to `request` sent from the loopback address `from`.
int StatusFrom(int port, const std::string& from, const std::string& request) {
  test::RawConnection connection(port, from);
  if (!connection.Send(request)) return -1;
  const std::string answer = connection.Receive(5000);
  return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : -1;
}

// The rate limits count one machine once: all of loopback, an IPv4 address, an IPv6 /64. Behind
// the proxy the client is the last X-Forwarded-For entry, whatever the client put before it.
TEST(RankdRateLimits, CountEachAddressGroupOnce) {
  struct Attempt {
    std::string from;  // the socket's loopback address
    std::string forwarded_for;  // "": none
    int status;  // 400 (the form is refused), 429 when the group's two a minute are spent
  };
  struct Case {
    const char* what;
    bool behind_proxy;
    std::vector<Attempt> attempts;
  };
  const Case cases[] = {
      {"loopback addresses are one machine", false,
       {{"127.0.0.1", "", 400}, {"127.0.0.2", "", 400}, {"127.0.0.3", "", 429}, {"127.9.9.9", "", 429}}},
      {"a proxy's clients by their address", true,
       {{"127.0.0.1", "203.0.113.1", 400}, {"127.0.0.1", "203.0.113.1", 400}, {"127.0.0.1", "203.0.113.1", 429},
        {"127.0.0.1", "203.0.113.2", 400}}},
      {"an IPv6 /64 is one machine", true,
       {{"127.0.0.1", "2001:db8:1:2::1", 400}, {"127.0.0.1", "2001:db8:1:2:ffff::9", 400},
        {"127.0.0.1", "2001:db8:1:2:aaaa:bbbb:cccc:dddd", 429}, {"127.0.0.1", "2001:db8:1:3::1", 400}}},
      {"only the entry the proxy wrote counts", true,
       {{"127.0.0.1", "198.51.100.1, 203.0.113.50", 400}, {"127.0.0.1", "198.51.100.2, 203.0.113.50", 400},
        {"127.0.0.1", "2001:db8:5::1,203.0.113.50 ", 429}, {"127.0.0.1", "203.0.113.50, 198.51.100.3", 400}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder temp("rankd-groups");
    test::RankdProcess server;
    const std::string log = temp.Path() + "/rankd.log";
    std::vector<std::string> options = {"--register-rate", "2"};
    if (c.behind_proxy) options.push_back("--behind-proxy");
    ASSERT_TRUE(server.Start(temp.Path() + "/rank.db", options, log)) << test::ReadWholeFile(log);
    for (const Attempt& a : c.attempts) {
      const std::string request = "POST /rank/register HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" +
                                  (a.forwarded_for.empty() ? "" : "X-Forwarded-For: " + a.forwarded_for + "\r\n") +
                                  "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 6\r\n\r\nid=Bob";
      EXPECT_EQ(StatusFrom(server.Port(), a.from, request), a.status) << a.from << " for " << a.forwarded_for;
    }
  }
}

// A page whose client has closed its connection is neither read nor made: while the one worker
// derives a key, clients ask for a page and go; the page is made only for the one that waits.
TEST(RankdGoneClients, GetNoPageMade) {
  test::TempFolder temp("rankd-gone");
  test::RankdProcess server;
  const std::string log = temp.Path() + "/rankd.log";
  ASSERT_TRUE(server.Start(temp.Path() + "/rank.db", {"--threads", "1"}, log)) << test::ReadWholeFile(log);
  std::thread slow([&] {
    httplib::Client client("127.0.0.1", server.Port());
    client.set_read_timeout(30, 0);
    client.Post("/rank/register", "id=Alice&password=secret99", "application/x-www-form-urlencoded");
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the worker is deriving the key
  for (int i = 0; i < 20; ++i) {
    test::RawConnection gone(server.Port());
    ASSERT_TRUE(gone.Send("GET /?page=7 HTTP/1.1\r\nHost: x\r\n\r\n"));
  }  // each closed at once
  test::RawConnection waiting(server.Port());
  ASSERT_TRUE(waiting.Send("GET /?page=8 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  EXPECT_EQ(waiting.Receive(10000).rfind("HTTP/1.1 200 OK", 0), 0u);
  slow.join();
  ASSERT_EQ(server.Stop(), 0);
  const std::string text = test::ReadWholeFile(log);
  EXPECT_EQ(Count(text, "GET / 200"), 1u) << text;
  EXPECT_NE(text.find("POST /rank/register 201 id=Alice"), std::string::npos) << text;
}

// Every option is explained by --help; an unknown option is refused.
TEST(RankdCommandLine, HelpExplainsEveryOptionAndUnknownOnesAreRefused) {
  test::TempFolder temp("rankd-help");
  const std::string out = temp.Path() + "/help.txt";
  ASSERT_EQ(test::RunToEnd({TAMBALA_RANKD_PATH, "--help"}, out), 0);
  const std::string help = test::ReadWholeFile(out);
  for (const char* option : {"--listen", "--name", "--db", "--db-connections", "--threads", "--max-connections",
                             "--max-connections-per-address", "--window",
                             "--register-rate", "--query-rate", "--new-songs-a-day", "--behind-proxy",
                             "--no-request-log", "--tls-cert", "--tls-key", "--help"}) {
    EXPECT_NE(help.find(std::string("  ") + option + " "), std::string::npos) << option;
  }
  EXPECT_EQ(test::RunToEnd({TAMBALA_RANKD_PATH, "--frobnicate"}, temp.Path() + "/bad.txt"), 2);
  EXPECT_EQ(test::RunToEnd({TAMBALA_RANKD_PATH, "--listen", "nowhere"}, temp.Path() + "/bad.txt"), 2);
  EXPECT_EQ(test::RunToEnd({TAMBALA_RANKD_PATH, "--name", "https://rank.example.org"}, temp.Path() + "/bad.txt"), 2)
      << "a name is no address";
  EXPECT_NE(test::ReadWholeFile(temp.Path() + "/bad.txt").find("unknown option --frobnicate"),
            std::string::npos);
}

}  // namespace
}  // namespace tam

namespace tam {
namespace {

// With a certificate and key the server speaks HTTPS itself: registration, queries and pages
// go over TLS.
TEST(RankdOverTls, RegistersAndTakesQueriesOverHttps) {
  test::TempFolder temp("rankd-tls");
  const std::string cert = temp.Path() + "/cert.pem", key = temp.Path() + "/key.pem";
  if (test::RunToEnd({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                      "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", cert,
                      "-days", "1", "-subj", "/CN=localhost"},
                     temp.Path() + "/openssl.log") != 0) {
    GTEST_SKIP() << "no openssl to make a test certificate";
  }
  test::RankdProcess server;
  const std::string log = temp.Path() + "/rankd.log";
  ASSERT_TRUE(server.Start(temp.Path() + "/rank.db", {"--tls-cert", cert, "--tls-key", key}, log))
      << test::ReadWholeFile(log);
  httplib::SSLClient client("127.0.0.1", server.Port());
  client.enable_server_certificate_verification(false);  // our own throw-away certificate
  auto registered = client.Post("/rank/register", "id=Alice&password=secret99",
                                "application/x-www-form-urlencoded");
  ASSERT_TRUE(registered) << test::ReadWholeFile(log);
  EXPECT_EQ(registered->status, 201);
  const auto play = Play("Alice", 31337);
  auto sent = client.Get(("/rank/ranking.asp?rank=" + QueryFor(play, "secret99", server.DefaultName())).c_str());
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->status, 200);
  auto json = client.Get(("/api/song/" + RankSongCode(play)).c_str());
  ASSERT_TRUE(json);
  EXPECT_NE(json->body.find("\"player\":\"Alice\",\"score\":31337,"), std::string::npos);
  // Plain HTTP gets no answer from the TLS port.
  httplib::Client plain("127.0.0.1", server.Port());
  plain.set_read_timeout(5, 0);
  auto refused = plain.Get("/api/songs");
  EXPECT_TRUE(!refused || refused->status != 200);
}

// A certificate that cannot be read stops the server at start with a message.
TEST(RankdOverTls, UnusableCertificateStopsTheStart) {
  test::TempFolder temp("rankd-tls");
  const std::string out = temp.Path() + "/out.txt";
  // Port 0 lets the system pick a free port, so that a port in use cannot be the cause. Status 1
  // marks a failed start, as against 2 for a bad command line.
  EXPECT_EQ(test::RunToEnd({TAMBALA_RANKD_PATH, "--db", temp.Path() + "/rank.db", "--listen",
                            "127.0.0.1:0", "--tls-cert", temp.Path() + "/none.pem", "--tls-key",
                            temp.Path() + "/none.pem"},
                           out),
            1);
  EXPECT_NE(test::ReadWholeFile(out).find("certificate and key are not usable"), std::string::npos);
  // A certificate without a key is already refused as a bad command line, before the file matters.
  // This run reuses out, so the message above has to be read first.
  EXPECT_EQ(test::RunToEnd({TAMBALA_RANKD_PATH, "--tls-cert", "x.pem"}, out), 2);
}

}  // namespace
}  // namespace tam
