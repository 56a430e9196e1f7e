// The ranking server as a real process on loopback, with SQLite and with PostgreSQL; queries
// are built by the same library the game uses.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/rank_crypto.h"
#include "rankd/support/rankd_harness.h"
#include "results/rank_query.h"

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

// Derives each key once per process and hands out references that stay valid as the map grows. The
// map has no lock, so call this from one thread only; the threaded test builds its queries before
// it starts its threads. A failed derivation throws from value().
const platform::RankKey& KeyOf(const std::string& id, const std::string& password) {
  static std::map<std::string, platform::RankKey> keys;
  const std::string name = id + '\n' + password;
  auto found = keys.find(name);
  if (found == keys.end()) {
    found = keys.emplace(name, platform::DeriveRankKey(id, password).value()).first;
  }
  return found->second;
}

// Makes a play that is ready to sign, with the present time and a fresh nonce, so two calls with
// equal arguments still give different queries. The song code depends on chart but not on score,
// which lets tests call Play with score 0 just to name a song.
RankQueryFields Play(const std::string& id, int32_t score, uint16_t chart = 1) {
  RankQueryFields f;
  f.id = id;
  f.score = score;
  f.song_size = 640;
  f.chart_sums = {chart, 2, 3, 4, 5, 6, 7};
  // Whole-number division: a score of 123456 gives 61, which the JSON check relies on.
  f.percent = static_cast<uint16_t>(score / 2000);
  f.song_codes = {2004, 3, 15};
  f.time = Now();
  f.nonce = platform::RandomRankNonce();
  return f;
}

// Signs with the key of the play's own ID. A wrong password therefore gives a well-formed query
// whose tag does not fit, rather than an error here.
std::string Query(const RankQueryFields& f, const std::string& password) {
  return BuildRankQuery(f, KeyOf(f.id, password)).value();
}

// Gives each test its own folder, its own database and as many server processes as it starts.
// SetUp only prepares the database; the test calls StartServer with the options it needs, and
// TearDown stops whatever was started.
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
  httplib::Client& StartServer(const std::vector<std::string>& extra = {"--query-rate", "0"}) {
    auto process = std::make_unique<test::RankdProcess>();
    // The number is taken before the server is added, so it equals the index in servers_ that Log
    // expects.
    const std::string log = temp_.Path() + "/rankd" + std::to_string(servers_.size()) + ".log";
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed start is recorded
    // here and the test goes on.
    EXPECT_TRUE(process->Start(db_, extra, log)) << test::ReadWholeFile(log);
    // Held by pointer so that the returned reference survives when the vector grows, as when a
    // test starts a second server and goes on using the first client.
    clients_.push_back(std::make_unique<httplib::Client>("127.0.0.1", process->Port()));
    servers_.push_back(std::move(process));
    return *clients_.back();
  }

  std::string Log(size_t server = 0) {
    return test::ReadWholeFile(temp_.Path() + "/rankd" + std::to_string(server) + ".log");
  }

  // Answers the HTTP status, or -1 when no reply came. ID and password go into the body as they
  // are, so a caller must write any escape itself, as in not%20letters.
  static int Register(httplib::Client& client, const std::string& id, const std::string& password) {
    auto res = client.Post("/rank/register", "id=" + id + "&password=" + password,
                           "application/x-www-form-urlencoded");
    return res ? res->status : -1;
  }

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

TEST_P(RankdServerTest, RegisteredPlayersScoreIsAcceptedAndShownOnThePagesAndInJson) {
  auto& client = StartServer();
  EXPECT_EQ(Register(client, "Alice", "secret99"), 201);
  const auto play = Play("Alice", 123456);
  auto res = Send(client, Query(play, "secret99"));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
  EXPECT_EQ(res->body, "accepted\n");

  // The code is worked out on the client side from the same fields; finding the song under it
  // shows that the server names songs in the same way.
  const std::string code = RankSongCode(play);
  const std::string json = Body(client, "/api/song/" + code);
  EXPECT_NE(json.find(R"({"place":1,"player":"Alice","score":123456,"percent":61,)"), std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("codes":[2004,3,15],"song_size":640)"), std::string::npos) << json;
  const std::string page = Body(client, "/song/" + code);
  // The pages group the digits of a score by thousands, while the JSON has the plain number.
  EXPECT_NE(page.find("<td class=\"player\">Alice</td><td class=\"num\">123,456</td>"),
            std::string::npos) << page;
  EXPECT_NE(page.find("Song of 2004-03-15"), std::string::npos);
  EXPECT_NE(Body(client, "/").find("href=\"/song/" + code + "\""), std::string::npos);
  const std::string songs = Body(client, "/api/songs");
  EXPECT_NE(songs.find("\"code\":\"" + code + "\""), std::string::npos) << songs;
  EXPECT_NE(songs.find(R"("players":1,"best_score":123456,"best_player":"Alice")"), std::string::npos)
      << songs;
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

  // Signed for 4001 and then altered to 9999. Both texts have 6 characters and parse well, so the
  // tag alone is wrong.
  auto changed_score = [&] {
    std::string q = Query(Play("Alice", 4001), "secret99");
    return q.replace(q.find(".4001."), 6, ".9999.");
  };
  // The time is shifted before signing, so the tag is right and the refusal comes from the time
  // alone. 1000 seconds either way lies outside the default window.
  auto at_time = [&](int64_t offset) {
    auto f = Play("Alice", 9000);
    f.time += offset;
    return Query(f, "secret99");
  };
  struct Case {
    const char* what;
    std::string query;
    int status;
  };
  // The statuses tell the causes apart: 401 for a tag that does not fit, 403 for an unknown ID or
  // a time outside the window, 409 for a replay, 400 for a request that cannot be read as one
  // query, and 414 for one that is too long.
  const Case cases[] = {
      {"wrong password", Query(Play("Alice", 9000), "secret98"), 401},
      {"replayed query", accepted_query, 409},
      {"changed score", changed_score(), 401},
      {"expired time", at_time(-1000), 403},
      {"time far ahead", at_time(+1000), 403},
      {"unknown ID", Query(Play("Mallory", 9000), "secret99"), 403},
      {"malformed", "t1.Alice.9000", 400},
      {"over-long", accepted_query + std::string(240, 'A'), 414},
      {"two queries", accepted_query + "&rank=" + at_time(0), 400},
  };
  for (const auto& c : cases) {
    auto res = Send(client, c.query);
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
    EXPECT_FALSE(res->body.empty()) << c.what;
  }
  // The plays in the refused queries that differ from the accepted one bid more than 4000, so one
  // that slipped through would show as the best score. A count of one player rules out an entry
  // for Mallory.
  const std::string json = Body(client, "/api/song/" + RankSongCode(accepted));
  EXPECT_NE(json.find(R"("players":1,"scores":[{"place":1,"player":"Alice","score":4000,)"),
            std::string::npos) << json;
  EXPECT_EQ(json.find("9000"), std::string::npos) << json;
  EXPECT_EQ(json.find("9999"), std::string::npos) << json;
}

TEST_P(RankdServerTest, RegistersEachIdOnceWithASoundPassword) {
  // More registrations follow than a limit might let through, and a 429 would hide the status
  // under test. These options replace the default, so the query limit applies to the two queries
  // at the end.
  auto& client = StartServer({"--register-rate", "0"});
  EXPECT_EQ(Register(client, "Alice", "secret99"), 201);
  EXPECT_EQ(Register(client, "Alice", "other777"), 409);
  EXPECT_EQ(Register(client, "Al-ice", "secret99"), 400);
  // One more than the longest ID of 32 characters.
  EXPECT_EQ(Register(client, std::string(33, 'a'), "secret99"), 400);
  EXPECT_EQ(Register(client, "Bob", "short"), 400);
  // %20 is decoded to a space before the password is checked, so the refusal concerns the password
  // and not the form.
  EXPECT_EQ(Register(client, "Bob", "not%20letters"), 400);
  // The password field is missing altogether, which is refused like a bad password.
  auto res = client.Post("/rank/register", "id=Bob", "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  // The first password still holds for Alice.
  EXPECT_EQ(Send(client, Query(Play("Alice", 1), "secret99"))->status, 200);
  // The refused second registration must not have replaced the key, so a query signed with its
  // password fails.
  EXPECT_EQ(Send(client, Query(Play("Alice", 2), "other777"))->status, 401);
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
  const auto play = Play("Alice", 777);
  const std::string good = Query(play, "secret99");
  // Signed with a wrong password, since the log line of a refused query must be as free of secrets
  // as that of an accepted one.
  const std::string bad = Query(Play("Alice", 778), "wrongpass1");
  ASSERT_EQ(Send(client, good)->status, 200);
  ASSERT_EQ(Send(client, bad)->status, 401);
  // Stopping the server before reading means that the log is complete.
  ASSERT_EQ(servers_[0]->Stop(), 0);  // a clean stop on SIGTERM
  const std::string log = Log();
  EXPECT_NE(log.find("POST /rank/register 201 id=Alice"), std::string::npos) << log;
  EXPECT_NE(log.find("GET /rank/ranking.asp 200 id=Alice song=" + RankSongCode(play) + " score=777"),
            std::string::npos) << log;
  EXPECT_NE(log.find("GET /rank/ranking.asp 401"), std::string::npos) << log;
  // Both passwords, the tags of both queries (the part after the last dot) and the nonce of the
  // accepted one.
  for (const std::string& secret : {std::string("secret99"), std::string("wrongpass1"),
                                   good.substr(good.rfind('.') + 1), bad.substr(bad.rfind('.') + 1),
                                   platform::Base64UrlEncode(play.nonce)}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
  }
}

TEST_P(RankdServerTest, TwoServersOnOneDatabaseKeepTheBestAndRefuseReplays) {
  auto& first = StartServer();
  auto& second = StartServer();
  ASSERT_EQ(Register(first, "Alice", "secret99"), 201);
  // The second process has never seen Alice itself; its 409 shows that IDs are unique in the
  // shared database and not just within one process.
  EXPECT_EQ(Register(second, "Alice", "secret99"), 409);
  ASSERT_EQ(Register(second, "Bob", "hunter22"), 201);
  // Deriving the keys beforehand keeps that slow step out of the loop, where each query takes its
  // time as it is built.
  KeyOf("Alice", "secret99");
  KeyOf("Bob", "hunter22");

  // Several threads send to both servers at once; the best of each player survives.
  std::vector<int32_t> scores(40);
  // A fixed seed gives the same 40 scores on every run, as the standard fixes the output of this
  // generator.
  std::mt19937 random(14);
  for (auto& s : scores) s = static_cast<int32_t>(random() % 100000);
  std::vector<std::string> queries;
  for (size_t i = 0; i < scores.size(); ++i) {
    // Odd places belong to Bob and even ones to Alice; the search for the best scores below relies
    // on the same split.
    queries.push_back(i % 2 ? Query(Play("Bob", scores[i]), "hunter22")
                            : Query(Play("Alice", scores[i]), "secret99"));
  }
  std::atomic<int> accepted{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is copied because the loop changes it while the threads run; everything else is shared and
    // outlives them, as they are joined below.
    threads.emplace_back([&, t] {
      httplib::Client client("127.0.0.1", servers_[t % 2]->Port());
      // Thread t takes places t, t + 4, t + 8 and so on, so each query is sent once. As i and t
      // are both odd or both even, threads 0 and 2 send Alice's plays to the first server, and
      // threads 1 and 3 send Bob's to the second.
      for (size_t i = t; i < queries.size(); i += 4) {
        auto res = Send(client, queries[i]);
        if (res && res->status == 200) ++accepted;
      }
    });
  }
  for (auto& t : threads) t.join();
  // A score below the player's best is still answered with 200, so all 40 must count as accepted.
  EXPECT_EQ(accepted.load(), static_cast<int>(queries.size()));
  int32_t best_alice = 0, best_bob = 0;
  // The conditional names one of the two variables and is assigned to, so each score raises only
  // the best of its own player.
  for (size_t i = 0; i < scores.size(); ++i) (i % 2 ? best_bob : best_alice) = std::max(i % 2 ? best_bob : best_alice, scores[i]);
  const std::string json = Body(first, "/api/song/" + RankSongCode(Play("Alice", 0)));
  // The comma after the number ends the match, or a best score of 123 would also be found in 1234.
  EXPECT_NE(json.find("\"player\":\"Alice\",\"score\":" + std::to_string(best_alice) + ","), std::string::npos) << json;
  EXPECT_NE(json.find("\"player\":\"Bob\",\"score\":" + std::to_string(best_bob) + ","), std::string::npos) << json;

  // One query sent to both servers at once is taken once.
  for (int round = 0; round < 5; ++round) {
    // A new nonce in each round; the same query again would be a replay for both servers from the
    // second round on.
    const std::string query = Query(Play("Alice", 5), "secret99");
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
    // Exactly one 200 and one 409: the two processes share only the database, so that is where the
    // tie must be decided. Two of either would mean a play taken twice or lost.
    EXPECT_EQ(ok.load(), 1);
    EXPECT_EQ(replayed.load(), 1);
  }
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
TEST(RankdPageInBrowser, ChromiumShowsTheTopScores) {
  // command -v is built into the shell, so it has to run through sh; any status but 0 means that
  // there is no such program.
  if (test::RunToEnd({"sh", "-c", "command -v chromium"}, "/dev/null") != 0) {
    GTEST_SKIP() << "Chromium is not installed";
  }
  test::TempFolder temp("rankd-browser");
  test::RankdProcess server;
  const std::string log = temp.Path() + "/rankd.log";
  ASSERT_TRUE(server.Start(temp.Path() + "/rank.db", {}, log)) << test::ReadWholeFile(log);
  httplib::Client client("127.0.0.1", server.Port());
  ASSERT_EQ(client.Post("/rank/register", "id=Alice&password=secret99",
                        "application/x-www-form-urlencoded")->status, 201);
  const auto play = Play("Alice", 654321);
  ASSERT_EQ(client.Get(("/rank/ranking.asp?rank=" + Query(play, "secret99")).c_str())->status, 200);

  // The shell sends the dumped page to this file, while what else Chromium prints goes to
  // chromium.log. Both paths stand in single quotes in the command, so they must not contain one.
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
  // This is the document as Chromium holds it after loading, not the bytes that the server sent.
  const std::string text = test::ReadWholeFile(dom);
  EXPECT_NE(text.find("<title>Song of 2004-03-15, size 640"), std::string::npos) << text;
  EXPECT_NE(text.find("<td class=\"player\">Alice</td><td class=\"num\">654,321</td>"),
            std::string::npos) << text;
  EXPECT_NE(text.find("Top 1 of 1 player"), std::string::npos);
}

}  // namespace
}  // namespace tam

namespace tam {
namespace {

// Behind a TLS proxy, registration is taken only when the proxy says the client used HTTPS,
// and the rate limit counts the client's address, not the proxy's.
TEST(RankdBehindProxy, RegistersOnlyOverHttpsAndLimitsTheClientAddress) {
  test::TempFolder temp("rankd-proxy");
  test::RankdProcess server;
  const std::string log = temp.Path() + "/rankd.log";
  ASSERT_TRUE(server.Start(temp.Path() + "/rank.db", {"--behind-proxy", "--register-rate", "1"}, log))
      << test::ReadWholeFile(log);
  httplib::Client client("127.0.0.1", server.Port());
  // Sends a registration as a proxy would pass it on. The address under test stands last in
  // X-Forwarded-For, after a fixed entry such as a client could have put there itself; the last
  // entry is the one that must count.
  auto post = [&](const std::string& id, const std::string& proto, const std::string& address) {
    httplib::Headers headers = {{"X-Forwarded-For", "198.51.100.7, " + address},
                                {"X-Forwarded-Proto", proto}};
    auto res = client.Post("/rank/register", headers, "id=" + id + "&password=secret99",
                           "application/x-www-form-urlencoded");
    return res ? res->status : -1;
  };
  EXPECT_EQ(post("Alice", "http", "203.0.113.5"), 403);
  // The limit is one registration, so this 201 also shows that the attempt refused for plain HTTP
  // did not use it up.
  EXPECT_EQ(post("Alice", "https", "203.0.113.5"), 201);
  EXPECT_EQ(post("Bob", "https", "203.0.113.5"), 429);  // one a minute for that client
  EXPECT_EQ(post("Bob", "https", "203.0.113.6"), 201);  // another client behind the same proxy
  // Stop first, so that the log is complete when it is searched.
  server.Stop();
  EXPECT_NE(test::ReadWholeFile(log).find(" 203.0.113.6 POST /rank/register 201 id=Bob"),
            std::string::npos) << test::ReadWholeFile(log);
}

// Every option is explained by --help; an unknown option is refused.
TEST(RankdCommandLine, HelpExplainsEveryOptionAndUnknownOnesAreRefused) {
  test::TempFolder temp("rankd-help");
  const std::string out = temp.Path() + "/help.txt";
  ASSERT_EQ(test::RunToEnd({TAMBALA_RANKD_PATH, "--help"}, out), 0);
  const std::string help = test::ReadWholeFile(out);
  for (const char* option : {"--listen", "--db", "--db-connections", "--threads", "--window",
                             "--register-rate", "--query-rate", "--behind-proxy",
                             "--no-request-log", "--tls-cert", "--tls-key", "--help"}) {
    // Two spaces before and one after make the match exact; otherwise --db would be found inside
    // --db-connections.
    EXPECT_NE(help.find(std::string("  ") + option + " "), std::string::npos) << option;
  }
  // Status 2 stands for a command line that cannot be used, here an unknown option and below an
  // address that cannot be read.
  EXPECT_EQ(test::RunToEnd({TAMBALA_RANKD_PATH, "--frobnicate"}, temp.Path() + "/bad.txt"), 2);
  EXPECT_EQ(test::RunToEnd({TAMBALA_RANKD_PATH, "--listen", "nowhere"}, temp.Path() + "/bad.txt"), 2);
  // Both runs write to bad.txt, and the message of the first is sought after the second, so this
  // needs RunToEnd to add to the file and not to empty it.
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
  // Makes a self-signed certificate that is valid for one day, with a key that has no passphrase,
  // as nobody is there to type one.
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
  // The reply is tested before its status is read; when the handshake fails there is none, and the
  // server's log tells why.
  ASSERT_TRUE(registered) << test::ReadWholeFile(log);
  EXPECT_EQ(registered->status, 201);
  const auto play = Play("Alice", 31337);
  auto sent = client.Get(("/rank/ranking.asp?rank=" + Query(play, "secret99")).c_str());
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->status, 200);
  auto json = client.Get(("/api/song/" + RankSongCode(play)).c_str());
  ASSERT_TRUE(json);
  EXPECT_NE(json->body.find("\"player\":\"Alice\",\"score\":31337,"), std::string::npos);
  // Plain HTTP gets no answer from the TLS port.
  httplib::Client plain("127.0.0.1", server.Port());
  // Bounds the wait to 5 seconds, since a TLS port may stay silent while it waits for a handshake.
  plain.set_read_timeout(5, 0);
  auto refused = plain.Get("/api/songs");
  // Both no reply and an error reply will do; only a page served over plain HTTP fails the test.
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
