// The game's send against a real tambala-rankd on loopback (SQLite in a temporary folder, and a
// PostgreSQL of the test's own): the record and send dialog driven headless as the player
// drives it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/trace.h"
#include "rankd/support/rankd_harness.h"
#include "results/rank_query.h"
#include "settings/settings_store.h"
#include "support/send_dialog_fixture.h"
#include "support/send_step_hold.h"

namespace tam {
namespace {

using testing_support::ReleaseAtEnd;
using testing_support::SendStepHold;

// The lines of the server's request log that hold `request` ("GET /rank/ranking.asp 200") and
// are about the ID `id` (the log notes "id=<ID>" after the status).
size_t LoggedFor(const std::string& log, const std::string& request, const std::string& id) {
  std::istringstream lines(log);
  size_t n = 0;
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("id=" + id);
    const size_t end = at + 3 + id.size();
    if (line.find(request) != std::string::npos && at != std::string::npos && (end == line.size() || line[end] == ' '))
      ++n;
  }
  return n;
}

enum class Backend { kSqlite, kPostgres };
void PrintTo(Backend backend, std::ostream* out) { *out << (backend == Backend::kSqlite ? "SQLite" : "PostgreSQL"); }

class RankSendTest : public testing_support::SendDialogFixture, public ::testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override {
    SendDialogFixture::SetUp();
    if (HasFatalFailure()) return;
    std::string db = temp_.Path() + "/rank.db";
    if (GetParam() == Backend::kPostgres) {
      std::string why;
      if (!postgres_.Start(&why)) GTEST_SKIP() << "PostgreSQL cannot be started here: " << why;
      db = postgres_.CreateDatabase("rank");
      ASSERT_FALSE(db.empty());
    }
    ASSERT_TRUE(server_.Start(db, {"--query-rate", "0", "--register-rate", "0"}, Log())) << LogText();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_.Port());
    // Alice registered with a tool on the server's machine: the server derived her keys.
    auto res = client_->Post("/rank/register", "id=Alice&password=secret99", "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 201) << res->body;
    app().settings.rank_host = "http://127.0.0.1:" + std::to_string(server_.Port()) + "/";
  }
  std::string Log() const { return temp_.Path() + "/rankd.log"; }
  std::string LogText() const { return test::ReadWholeFile(Log()); }
  std::string Json() {
    auto res = client_->Get(("/api/song/" + RankSongCode(dialog_->QueryFields())).c_str());
    return res ? std::to_string(res->status) + " " + res->body : "no answer";
  }
  // Opens the send dialog, types the ID and the password and presses OK.
  void SendAs(const std::string& id, const std::string& password) {
    Open(VDLgSend::kSendMode);
    Click(VDLgSend::kIdField);
    app().settings.tam_id.clear();
    Type(id);
    Key(VDLgSend::kTab);
    Type(password);
    Key(dialog_key::kEnter);  // in the password field: OK
  }
  // The status lines the dialog showed until `done`, each once, in order.
  template <typename Done>
  std::vector<std::string> StatusLinesUntil(Done done) {
    std::vector<std::string> lines;
    EXPECT_TRUE(WaitFor([&] {
      if (lines.empty() || lines.back() != dialog_->StatusLine()) lines.push_back(dialog_->StatusLine());
      return done();
    })) << dialog_->StatusLine() << LogText();
    return lines;
  }
  static bool Holds(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  test::TempFolder temp_{"rank-send-test"};
  test::PostgresInstance postgres_;
  test::RankdProcess server_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_P(RankSendTest, ASentScoreIsOnTheServerAndTheDialogClosesAfterItsCompleteText) {
  SendAs("Alice", "secret99");
  ASSERT_TRUE(WaitFor([&] { return dialog_->StatusIndex() == 4; })) << dialog_->StatusLine() << LogText();
  EXPECT_EQ(dialog_->StatusLine(), "Send Process Complete");
  EXPECT_EQ(post_->ActiveDialog(), dialog_) << "the complete text stays up a moment";
  ASSERT_TRUE(WaitFor([&] { return post_->ActiveDialog() == nullptr; }));
  const std::string json = Json();
  EXPECT_NE(json.find("\"player\":\"Alice\",\"score\":" + std::to_string(kScore)), std::string::npos) << json;
  EXPECT_NE(json.find("\"title\":\"Short\""), std::string::npos) << "the song is named by its title: " << json;
  EXPECT_FALSE(res::PathExists(RecordPath())) << "a send writes no record";
  const std::string log = LogText();
  EXPECT_EQ(log.find("secret99"), std::string::npos) << log;
  EXPECT_EQ(log.find("POST /rank/register 201 id=Alice"), log.rfind("POST /rank/register")) << "no second registration";
}

// An ID the server does not know is registered by the first send with it: the dialog says so,
// sends again, and the score is on the server's page under the song's title, as a browser
// shows it.
TEST_P(RankSendTest, TheFirstSendOfANewIdRegistersItThenTheScoreIsOnThePage) {
  SendAs("Bob", "hunter22");
  const auto lines = StatusLinesUntil([&] { return post_->ActiveDialog() == nullptr; });
  EXPECT_TRUE(Holds(lines, "Registered New ID")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(Holds(lines, "Send Process Complete")) << ::testing::PrintToString(lines);
  const std::string json = Json();
  EXPECT_NE(json.find("\"player\":\"Bob\",\"score\":" + std::to_string(kScore)), std::string::npos) << json;
  const std::string log = LogText();
  EXPECT_NE(log.find("GET /rank/ranking.asp 404 id=Bob"), std::string::npos) << log;
  EXPECT_NE(log.find("POST /rank/register 201 id=Bob"), std::string::npos) << log;
  EXPECT_NE(log.find("GET /rank/ranking.asp 200 id=Bob"), std::string::npos) << log;
  EXPECT_EQ(log.find("hunter22"), std::string::npos) << log;

  // A second send with the registered ID sends at once.
  Open(VDLgSend::kSendMode);
  Key(dialog_key::kEnter);  // ends the typing of the ID
  Move(VDLgSend::kOk.left + 2, VDLgSend::kOk.top + 2);
  Key(dialog_key::kEnter);
  const auto again = StatusLinesUntil([&] { return post_->ActiveDialog() == nullptr; });
  EXPECT_FALSE(Holds(again, "Registered New ID")) << ::testing::PrintToString(again);

  if (test::RunToEnd({"sh", "-c", "command -v chromium"}, "/dev/null") != 0) {
    GTEST_SKIP() << "Chromium is not installed: the page is not looked at in a browser";
  }
  const std::string dom = temp_.Path() + "/dom.html";
  const std::string url = "http://127.0.0.1:" + std::to_string(server_.Port()) + "/song/" +
                          RankSongCode(dialog_->QueryFields());
  // Chromium keeps its profile in the test's folder, never in a home.
  ASSERT_EQ(test::RunToEnd({"sh", "-c",
                            "exec chromium --headless --no-sandbox --disable-gpu --user-data-dir='" + temp_.Path() +
                                "/profile' --dump-dom '" + url + "' > '" + dom + "'"},
                           temp_.Path() + "/chromium.log"),
            0)
      << test::ReadWholeFile(temp_.Path() + "/chromium.log");
  const std::string page = test::ReadWholeFile(dom);
  EXPECT_NE(page.find("<h1>Short</h1>"), std::string::npos) << page;
  EXPECT_NE(page.find("<td class=\"player\">Bob</td><td class=\"num\">" + std::to_string(kScore) + "</td>"),
            std::string::npos)
      << page;
}

// Someone else's ID: the server knows it, so the game does not register it again; the send is
// refused as one with a wrong password and the first player's key keeps the ID.
TEST_P(RankSendTest, ASecondPlayerWithTheSameIdAndAnotherPasswordIsRefused) {
  SendAs("Alice", "other777");
  ASSERT_TRUE(WaitFor([&] { return !dialog_->Sending(); }));
  Frame();
  EXPECT_EQ(dialog_->StatusLine(), "Refused: Wrong Password");
  EXPECT_EQ(post_->ActiveDialog(), dialog_);
  EXPECT_EQ(Json().find("\"player\":\"Alice\""), std::string::npos) << Json();
  EXPECT_EQ(LogText().find("POST /rank/register 201 id=Alice"), LogText().rfind("POST /rank/register"));
}

// RANKHOST names the server otherwise than it names itself: its keys would be made for another
// name, so the registration is refused and the player learns why, and no ID is taken.
TEST_P(RankSendTest, AServerNamedOtherwiseRefusesTheRegistration) {
  app().settings.rank_host = "http://localhost:" + std::to_string(server_.Port());
  SendAs("Carol", "secret99");
  ASSERT_TRUE(WaitFor([&] { return !dialog_->Sending(); }));
  Frame();
  EXPECT_EQ(dialog_->StatusLine(), "Refused: Not This Server's Name");
  EXPECT_NE(LogText().find("POST /rank/register 421 id=Carol"), std::string::npos) << LogText();
}

TEST_P(RankSendTest, AWrongPasswordIsRefusedAndTheDialogSaysSo) {
  SendAs("Alice", "wrong123");
  ASSERT_TRUE(WaitFor([&] { return !dialog_->Sending(); }));
  Frame();
  EXPECT_EQ(dialog_->StatusLine(), "Refused: Wrong Password");
  EXPECT_EQ(dialog_->StatusIndex(), 0);
  EXPECT_FALSE(dialog_->Done());
  for (int i = 0; i < 60; ++i) Frame();  // well past the 600 ms close of a completed send
  EXPECT_EQ(post_->ActiveDialog(), dialog_) << "a refused send is no success: the dialog stays open";
  EXPECT_EQ(Json().find("\"player\":\"Alice\""), std::string::npos) << Json();

  // The player retypes the password and sends again from the same dialog.
  Click(VDLgSend::kPasswordField);
  Type("secret99");
  Key(dialog_key::kEnter);
  ASSERT_TRUE(WaitFor([&] { return post_->ActiveDialog() == nullptr; })) << dialog_->StatusLine();
  EXPECT_NE(Json().find("\"player\":\"Alice\""), std::string::npos) << Json();
}

// A password the server refused is never kept: a wrong one saved by an earlier run is sent,
// refused, and then gone from the dialog, from memory and from the settings the run saves, so the
// next run does not send it again; the password field takes typing for the right one.
TEST_P(RankSendTest, ARefusedPasswordIsNeverSaved) {
  app().settings.tam_id = "Alice";
  app().settings.tam_pass = "wrong123";
  app().settings.save_pass = 1;
  Open(VDLgSend::kSendMode);
  Move(VDLgSend::kOk.left + 2, VDLgSend::kOk.top + 2);
  Click(VDLgSend::kOk);
  ASSERT_TRUE(WaitFor([&] { return !dialog_->Sending(); }));
  Frame();
  ASSERT_EQ(dialog_->StatusLine(), "Refused: Wrong Password");
  EXPECT_EQ(app().settings.tam_pass, "") << "the refused password is forgotten";
  EXPECT_EQ(dialog_->Editing(), VDLgSend::kPasswordEdit) << "the field takes the right one";
  Click(VDLgSend::kCancel);
  ASSERT_EQ(post_->ActiveDialog(), nullptr);

  // The end of the run saves the settings; the next run reads them.
  ASSERT_TRUE(app().settings_store->Save(app().settings, {}));
  Settings next;
  SettingsStore(app().edition.program_name).Load(next);
  EXPECT_EQ(next.tam_id, "Alice");
  EXPECT_EQ(next.tam_pass, "") << "the next run has no password to send";
}

// Only the password that was refused is forgotten: one the player typed while the send was on
// its way stays, and so does the field's typing.
TEST_P(RankSendTest, APasswordTypedDuringARefusedSendIsKept) {
  app().settings.tam_id = "Alice";
  app().settings.tam_pass = "wrong123";
  auto hold = std::make_shared<SendStepHold>(RankSender::Step::kRequest);
  ReleaseAtEnd guard{hold};
  dialog_->SetSendHold(SendStepHold::For(hold));
  Open(VDLgSend::kSendMode);
  Click(VDLgSend::kOk);
  hold->AwaitHeld();
  Click(VDLgSend::kPasswordField);
  Type("secret99");
  hold->Release();
  ASSERT_TRUE(WaitFor([&] { return !dialog_->Sending(); }));
  Frame();
  ASSERT_EQ(dialog_->StatusLine(), "Refused: Wrong Password");
  EXPECT_EQ(app().settings.tam_pass, "secret99");
}

// A send cancelled at each of its steps (by Esc or by Cancel, while the dialog shows the step)
// never delivers its score, and a new send starts at once and is accepted. The steps of a
// registered ID (Alice's) are building the query, connecting and writing the request; a new ID
// adds the registration's connecting and writing and then the score's again. The server's
// request log holds only the new sends' scores, and no registration from a send cancelled
// before it.
TEST_P(RankSendTest, ACancelledSendNeverReachesTheServerAndANewOneStartsAtOnce) {
  using Step = RankSender::Step;
  const struct {
    Step step;
    int nth;  // 1: the first (or only) score request, 2: the registration, 3: the score after it
    const char* shown;
    bool by_escape;
    const char* id;
    size_t queries;  // the ID's requests of the score in the log: the cancelled send's and the new one's
  } cases[] = {
      {Step::kBuild, 1, "Initializing Internet..", true, "Alice", 1},
      {Step::kBuild, 1, "Initializing Internet..", false, "Alice", 1},
      {Step::kConnect, 1, "Posting Score..", true, "Alice", 1},
      {Step::kConnect, 1, "Posting Score..", false, "Alice", 1},
      {Step::kRequest, 1, "Posting Score..", true, "Alice", 1},
      {Step::kRequest, 1, "Posting Score..", false, "Alice", 1},
      // Cancelled before the registration left: the cancelled send's 404, then the new send's
      // 404, registration and score.
      {Step::kConnect, 2, "Registering New ID..", true, "Dora", 3},
      {Step::kRequest, 2, "Registering New ID..", false, "Erin", 3},
      // Cancelled after the registration, before the score left: the new send's score is
      // taken at once.
      {Step::kConnect, 3, "Registered New ID", false, "Finn", 2},
      {Step::kRequest, 3, "Registered New ID", true, "Gwen", 2},
  };
  platform::TraceCapture trace;
  app().settings.tam_pass = "secret99";
  size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.shown + (c.by_escape ? " (Esc)" : " (Cancel)"));
    app().settings.tam_id = c.id;
    // What the log holds for the ID before (Alice sends in several cases).
    const size_t accepted = LoggedFor(LogText(), "GET /rank/ranking.asp 200", c.id);
    const size_t queries = LoggedFor(LogText(), "/rank/ranking.asp", c.id);
    auto hold = std::make_shared<SendStepHold>(c.step, c.nth);
    ReleaseAtEnd guard{hold};
    dialog_->SetSendHold(SendStepHold::For(hold));
    Open(VDLgSend::kSendMode);
    Click(VDLgSend::kOk);
    hold->AwaitHeld();
    Frame();
    EXPECT_EQ(dialog_->StatusLine(), c.shown);
    if (c.by_escape) Key(dialog_key::kEscape);
    else Click(VDLgSend::kCancel);
    ASSERT_EQ(post_->ActiveDialog(), nullptr) << "cancelled: the dialog closes";

    Open(VDLgSend::kSendMode);
    Click(VDLgSend::kOk);
    EXPECT_TRUE(dialog_->Sending()) << "a new send starts at once";
    hold->Release();
    ASSERT_TRUE(WaitFor([&] { return post_->ActiveDialog() == nullptr; })) << dialog_->StatusLine();
    ++sent;
    ASSERT_TRUE(WaitFor([&] { return Count(trace.Text(), "Ranking: a cancelled send stopped") == sent; }))
        << trace.Text();
    ASSERT_TRUE(WaitFor([&] { return LoggedFor(LogText(), "GET /rank/ranking.asp 200", c.id) == accepted + 1; }))
        << LogText();
    const std::string log = LogText();
    EXPECT_EQ(LoggedFor(log, "/rank/ranking.asp", c.id), queries + c.queries) << log;
    EXPECT_EQ(LoggedFor(log, "POST /rank/register", c.id), 1u) << "one registration, by a tool or a send: " << log;
  }
  EXPECT_EQ(Count(LogText(), "GET /rank/ranking.asp 200"), sent) << "no cancelled score reached the server: "
                                                                  << LogText();
  EXPECT_EQ(trace.Text().find("had left"), std::string::npos) << trace.Text();
}

TEST_P(RankSendTest, AServerThatIsDownIsAFailureAndTheGameKeepsRunning) {
  ASSERT_EQ(server_.Stop(), 0);
  SendAs("Alice", "secret99");
  ASSERT_TRUE(WaitFor([&] { return !dialog_->Sending(); }));
  Frame();
  EXPECT_EQ(dialog_->StatusLine(), "Server Not Reachable");
  EXPECT_EQ(post_->ActiveDialog(), dialog_);
  Key(dialog_key::kEscape);
  EXPECT_EQ(post_->ActiveDialog(), nullptr);
  EXPECT_EQ(post_->OnKeyDown(0x4000), STAGE_SELECT) << "the result screen still works";
}

INSTANTIATE_TEST_SUITE_P(Databases, RankSendTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         [](const auto& param_info) {
                           return param_info.param == Backend::kSqlite ? "Sqlite" : "Postgres";
                         });

// Every refusal of the server reaches the player as its own text, and none of them closes the
// dialog: a server that answers each status in turn (what tambala-rankd answers to a wrong
// password or a changed query, a time far off, an ID it does not know (whose registration this
// server does not take), a replayed query, an old ID, a query of an old version, too many tries,
// a database that is down, and an answer no server of ours gives).
using RefusalShownTest = testing_support::SendDialogFixture;

TEST_F(RefusalShownTest, EachRefusalOfTheServerIsShownAndKeepsTheDialogOpen) {
  httplib::Server fake;
  std::atomic<int> status{0};
  std::atomic<int> queries{0};  // requests that carried a query of the game
  fake.Get("/rank/ranking.asp", [&](const httplib::Request& req, httplib::Response& res) {
    if (req.get_param_value("rank").rfind("t2.Alice.", 0) == 0) ++queries;
    res.status = status;
    res.set_content("refused", "text/plain");
  });
  const int port = fake.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { fake.listen_after_bind(); });
  app().settings.rank_host = "http://127.0.0.1:" + std::to_string(port);
  app().settings.tam_id = "Alice";
  app().settings.tam_pass = "secret99";
  const struct {
    int status;
    const char* shown;
  } cases[] = {{401, "Refused: Wrong Password"},   {403, "Refused: Check the Clock"},
               {404, "Registration Refused (404)"}, {409, "Refused: Sent Already"},
               {410, "Refused: Renew the Old ID"},  {422, "Refused: Too Many New Songs"},
               {426, "Refused: Old Version"},
               {429, "Refused: Too Many Tries"},    {503, "Refused by Server (503)"},
               {302, "Refused by Server (302)"}};
  for (const auto& c : cases) {
    status = c.status;
    app().settings.tam_pass = "secret99";  // a refused password is forgotten
    Open(VDLgSend::kSendMode);
    Key(dialog_key::kEnter);  // ends the typing of the ID
    Key(dialog_key::kEnter);  // OK
    ASSERT_TRUE(WaitFor([&] { return !dialog_->Sending(); })) << c.status;
    Frame();
    EXPECT_EQ(dialog_->StatusLine(), c.shown);
    EXPECT_FALSE(dialog_->Done()) << c.status;
    EXPECT_EQ(post_->ActiveDialog(), dialog_) << c.status;
    Click(VDLgSend::kCancel);
    ASSERT_EQ(post_->ActiveDialog(), nullptr) << c.status;
  }
  EXPECT_EQ(queries.load(), static_cast<int>(std::size(cases)));  // one query a refusal
  fake.stop();
  serving.join();
}

// A send that registered its ID and then had its score refused for the password (a server that
// took the registration of these keys and refuses their query) forgets the password as any
// refused send does: it is never saved.
TEST_F(RefusalShownTest, APasswordRefusedAfterARegistrationIsNeverSaved) {
  httplib::Server fake;
  std::atomic<int> queries{0};
  std::atomic<int> registrations{0};
  fake.Get("/rank/ranking.asp", [&](const httplib::Request&, httplib::Response& res) {
    res.status = queries++ == 0 ? 404 : 401;
    res.set_content("refused", "text/plain");
  });
  fake.Post("/rank/register", [&](const httplib::Request& req, httplib::Response& res) {
    if (req.get_param_value("id") == "Hana") ++registrations;
    res.status = 201;
    res.set_content("registered", "text/plain");
  });
  const int port = fake.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { fake.listen_after_bind(); });
  app().settings.rank_host = "http://127.0.0.1:" + std::to_string(port);
  app().settings.tam_id = "Hana";
  app().settings.tam_pass = "secret99";
  app().settings.save_pass = 1;
  Open(VDLgSend::kSendMode);
  Key(dialog_key::kEnter);  // ends the typing of the ID
  Key(dialog_key::kEnter);  // OK
  EXPECT_TRUE(WaitFor([&] { return !dialog_->Sending(); }));
  Frame();
  EXPECT_EQ(dialog_->StatusLine(), "Refused: Wrong Password");
  EXPECT_EQ(registrations.load(), 1);
  EXPECT_EQ(queries.load(), 2) << "the score, then the score again after the registration";
  EXPECT_EQ(app().settings.tam_pass, "") << "the refused password is forgotten";
  EXPECT_EQ(dialog_->Editing(), VDLgSend::kPasswordEdit);
  fake.stop();
  serving.join();
}

}  // namespace
}  // namespace tam
