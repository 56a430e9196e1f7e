// The game's send against a real tambala-rankd on loopback (SQLite in a temporary folder): the
// record and send dialog driven headless as the player drives it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "rankd/support/rankd_harness.h"
#include "results/rank_query.h"
#include "support/send_dialog_fixture.h"

namespace tam {
namespace {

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
    Key(dialog_key::kEnter);
    Move(VDLgSend::kOk.left + 2, VDLgSend::kOk.top + 2);
    Click(VDLgSend::kOk);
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
  Move(VDLgSend::kOk.left + 2, VDLgSend::kOk.top + 2);
  Key(dialog_key::kEnter);
  ASSERT_TRUE(WaitFor([&] { return post_->ActiveDialog() == nullptr; })) << dialog_->StatusLine();
  EXPECT_NE(Json().find("\"player\":\"Alice\""), std::string::npos) << Json();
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

}  // namespace
}  // namespace tam
