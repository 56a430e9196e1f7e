// The game's send against a real tambala-rankd on loopback (SQLite in a temporary folder): the
// record and send dialog driven headless as the player drives it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/trace.h"
#include "rankd/support/rankd_harness.h"
#include "results/rank_query.h"
#include "settings/settings_store.h"
#include "support/send_dialog_fixture.h"

namespace tam {
namespace {

// Holds the first send that reaches `step` there until Release; every other step and send
// passes. Released at the latest when the test's guard goes, so no worker is left waiting.
class StepHold {
 public:
  explicit StepHold(RankSender::Step step) : step_(step) {}
  void Pass(RankSender::Step step) {
    std::unique_lock lock(mutex_);
    if (step != step_ || used_) return;
    used_ = held_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
    held_ = false;
  }
  void AwaitHeld() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return held_; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  const RankSender::Step step_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool used_ = false, held_ = false, released_ = false;
};

struct ReleaseAtEnd {
  std::shared_ptr<StepHold> hold;
  ~ReleaseAtEnd() { hold->Release(); }
};

size_t Count(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

class RankSendTest : public testing_support::SendDialogFixture {
 protected:
  void SetUp() override {
    SendDialogFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(server_.Start(temp_.Path() + "/rank.db", {"--query-rate", "0"}, Log())) << LogText();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_.Port());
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

  test::TempFolder temp_{"rank-send-test"};
  test::RankdProcess server_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(RankSendTest, ASentScoreIsOnTheServerAndTheDialogClosesAfterItsCompleteText) {
  SendAs("Alice", "secret99");
  ASSERT_TRUE(WaitFor([&] { return dialog_->StatusIndex() == 4; })) << dialog_->StatusLine() << LogText();
  EXPECT_EQ(dialog_->StatusLine(), "Send Process Complete");
  EXPECT_EQ(post_->ActiveDialog(), dialog_) << "the complete text stays up a moment";
  ASSERT_TRUE(WaitFor([&] { return post_->ActiveDialog() == nullptr; }));
  const std::string json = Json();
  EXPECT_NE(json.find("\"player\":\"Alice\",\"score\":" + std::to_string(kScore)), std::string::npos) << json;
  EXPECT_FALSE(res::PathExists(RecordPath())) << "a send writes no record";
  const std::string log = LogText();
  EXPECT_EQ(log.find("secret99"), std::string::npos) << log;
}

TEST_F(RankSendTest, AWrongPasswordIsRefusedAndTheDialogSaysSo) {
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
TEST_F(RankSendTest, ARefusedPasswordIsNeverSaved) {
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
TEST_F(RankSendTest, APasswordTypedDuringARefusedSendIsKept) {
  app().settings.tam_id = "Alice";
  app().settings.tam_pass = "wrong123";
  auto hold = std::make_shared<StepHold>(RankSender::Step::kRequest);
  ReleaseAtEnd guard{hold};
  dialog_->SetSendHold([hold](RankSender::Step step) { hold->Pass(step); });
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
// never reaches the server, and a new send starts at once and is accepted: the server's request
// log holds the new sends' queries only.
TEST_F(RankSendTest, ACancelledSendNeverReachesTheServerAndANewOneStartsAtOnce) {
  using Step = RankSender::Step;
  const struct {
    Step step;
    const char* shown;
    bool by_escape;
  } cases[] = {{Step::kBuild, "Initializing Internet..", true}, {Step::kBuild, "Initializing Internet..", false},
               {Step::kConnect, "Posting Score..", true},       {Step::kConnect, "Posting Score..", false},
               {Step::kRequest, "Posting Score..", true},       {Step::kRequest, "Posting Score..", false}};
  platform::TraceCapture trace;
  app().settings.tam_id = "Alice";
  app().settings.tam_pass = "secret99";
  size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step) * 2 + (c.by_escape ? 0 : 1));
    auto hold = std::make_shared<StepHold>(c.step);
    ReleaseAtEnd guard{hold};
    dialog_->SetSendHold([hold](Step step) { hold->Pass(step); });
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
    ASSERT_TRUE(WaitFor([&] { return Count(LogText(), "GET /rank/ranking.asp 200") == sent; })) << LogText();
  }
  EXPECT_EQ(Count(LogText(), "/rank/ranking.asp"), sent) << "no cancelled query reached the server: " << LogText();
  EXPECT_EQ(trace.Text().find("had left"), std::string::npos) << trace.Text();
}

TEST_F(RankSendTest, AnUnknownIdIsRefused) {
  SendAs("Bob", "secret99");
  ASSERT_TRUE(WaitFor([&] { return !dialog_->Sending(); }));
  Frame();
  EXPECT_EQ(dialog_->StatusLine(), "Refused: Unknown ID/Time");
  EXPECT_EQ(post_->ActiveDialog(), dialog_);
}

TEST_F(RankSendTest, AServerThatIsDownIsAFailureAndTheGameKeepsRunning) {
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

// Every refusal of the server reaches the player as its own text, and none of them closes the
// dialog: a server that answers each status in turn (what tambala-rankd answers to a changed
// score or a wrong password, an unknown ID or an expired time, a replayed query, too many tries,
// a database that is down, and an answer no server of ours gives).
using RefusalShownTest = testing_support::SendDialogFixture;

TEST_F(RefusalShownTest, EachRefusalOfTheServerIsShownAndKeepsTheDialogOpen) {
  httplib::Server fake;
  std::atomic<int> status{0};
  std::atomic<int> queries{0};  // requests that carried a query of the game
  fake.Get("/rank/ranking.asp", [&](const httplib::Request& req, httplib::Response& res) {
    if (req.get_param_value("rank").rfind("t1.Alice.", 0) == 0) ++queries;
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
  } cases[] = {{401, "Refused: Wrong Password"}, {403, "Refused: Unknown ID/Time"},
               {409, "Refused: Sent Already"},   {429, "Refused: Too Many Tries"},
               {503, "Refused by Server (503)"}, {302, "Refused by Server (302)"}};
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
  EXPECT_EQ(queries.load(), 6);
  fake.stop();
  serving.join();
}

}  // namespace
}  // namespace tam
