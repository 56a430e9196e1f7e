// The record and send dialog of the result screen, driven through the result screen as the
// player drives it (keys and the mouse), headless on the test clock.
#include "results/vdlg_send.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "platform/trace.h"
#include "results/chart_sums.h"
#include "results/post_stage.h"
#include "results/ranking_store.h"
#include "res/temp_directory.h"
#include "shell/app.h"
#include "song/song_entry.h"
#include "song/tam_music.h"
#include "support/headless_app.h"
#include "support/loopback_listener.h"
#include "support/send_dialog_fixture.h"
#include "support/short_song.h"
#include "support/send_step_hold.h"
#include "rankd/support/rankd_harness.h"

namespace tam {
namespace {

using testing_support::ReleaseAtEnd;
using testing_support::SendDialogFixture;
using testing_support::SendStepHold;


// A loopback port that listens but never answers: a connection to it shows up as pending.
class Listener {
 public:
  Listener() {
    const testing_support::LoopbackSocket listening = testing_support::ListenOnLoopback();
    fd_ = listening.fd;
    port_ = listening.port;
    fcntl(fd_, F_SETFL, O_NONBLOCK);
  }
  ~Listener() { close(fd_); }
  int Port() const { return port_; }
  bool Contacted() {
    const int c = accept(fd_, nullptr, nullptr);
    if (c < 0) return false;
    close(c);
    return true;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

using VDLgSendTest = SendDialogFixture;
constexpr uint32_t kSpace = 0x3920;

TEST_F(VDLgSendTest, TheRecordAndSendButtonsOpenTheDialogInTheirModes) {
  Open(VDLgSend::kRecordMode);
  EXPECT_EQ(post_->ActiveDialog(), dialog_);
  EXPECT_EQ(dialog_->Mode(), VDLgSend::kRecordMode);
  EXPECT_EQ(dialog_->StatusLine(), "Write to File - Ranking.dat");
  EXPECT_EQ(dialog_->Focus(), 0) << "the focus starts on OK";
  EXPECT_EQ(dialog_->Editing(), VDLgSend::kIdEdit) << "the ID field takes typing at once";
  Key(dialog_key::kEscape);
  EXPECT_EQ(post_->ActiveDialog(), dialog_) << "the first Esc ends the typing";
  EXPECT_EQ(dialog_->Editing(), VDLgSend::kNoField);
  Key(dialog_key::kEscape);
  EXPECT_EQ(post_->ActiveDialog(), nullptr);
  Key(0x3D00);  // F3
  EXPECT_EQ(post_->ActiveDialog(), dialog_);
  EXPECT_EQ(dialog_->Mode(), VDLgSend::kSendMode);
  EXPECT_EQ(dialog_->StatusLine(), "No Ranking Server Set") << "before a send, the line names the server";
  Key(dialog_key::kEscape);
  app().settings.rank_host = "https://Rank.Example.org/";
  Key(0x3D00);
  EXPECT_EQ(dialog_->StatusLine(), "Server: rank.example.org");
}

TEST_F(VDLgSendTest, FieldsTakeAtMost32LettersOrDigitsAndBackspaceRemovesTheLast) {
  Open(VDLgSend::kRecordMode);
  Click(VDLgSend::kIdField);
  ASSERT_EQ(dialog_->Editing(), VDLgSend::kIdEdit);
  Type("Alice-7 ok!");  // '-', ' ' and '!' are not taken
  EXPECT_EQ(app().settings.tam_id, "Alice7ok");
  // The dialog types straight into the settings, so emptying the string here also empties the
  // field while it is still being edited.
  app().settings.tam_id.clear();
  Key(VDLgSend::kBackspace);
  EXPECT_EQ(app().settings.tam_id, "") << "Backspace on an empty field does nothing";
  Type(std::string(33, 'x'));
  EXPECT_EQ(app().settings.tam_id, std::string(32, 'x')) << "the 33rd character is refused";
  Key(VDLgSend::kBackspace);
  EXPECT_EQ(app().settings.tam_id, std::string(31, 'x'));
  Key(VDLgSend::kTab);
  ASSERT_EQ(dialog_->Editing(), VDLgSend::kPasswordEdit);
  // Forty digits against the limit of 32: the last eight are dropped and the first 32 stay.
  Type(std::string(40, '9'));
  EXPECT_EQ(app().settings.tam_pass, std::string(32, '9'));
}

TEST_F(VDLgSendTest, TabIntoThePasswordEmptiesItAndTabBackKeepsTheId) {
  app().settings.tam_id = "Alice";
  app().settings.tam_pass = "old";
  Open(VDLgSend::kRecordMode);
  Key(dialog_key::kEnter);  // ends the typing of the ID
  Key(VDLgSend::kTab);
  EXPECT_EQ(dialog_->Editing(), VDLgSend::kNoField) << "Tab does nothing when no field is typed";
  EXPECT_EQ(app().settings.tam_pass, "old");
  Click(VDLgSend::kIdField);
  Key(VDLgSend::kTab);
  EXPECT_EQ(dialog_->Editing(), VDLgSend::kPasswordEdit);
  EXPECT_EQ(app().settings.tam_pass, "");
  Type("new1");
  Key(VDLgSend::kTab);
  EXPECT_EQ(dialog_->Editing(), VDLgSend::kIdEdit);
  EXPECT_EQ(app().settings.tam_id, "Alice");
  EXPECT_EQ(app().settings.tam_pass, "new1");
}

TEST_F(VDLgSendTest, EnterInTheIdFieldEndsTheTypingAndASecondEnterRecords) {
  Open(VDLgSend::kRecordMode);
  Click(VDLgSend::kPasswordField);
  Type("secret99");
  Click(VDLgSend::kIdField);
  Type("Alice");
  Key(dialog_key::kEnter);
  EXPECT_EQ(dialog_->Editing(), VDLgSend::kNoField);
  EXPECT_EQ(post_->ActiveDialog(), dialog_) << "Enter in the ID field only ends the typing";
  EXPECT_FALSE(res::PathExists(RecordPath()));
  Key(dialog_key::kRight);  // the click into the field left the focus on no button: now on OK
  app().settings.rank_host = "http://127.0.0.1:8080";
  Key(dialog_key::kEnter);
  ASSERT_TRUE(WaitFor([&] { return post_->ActiveDialog() == nullptr; })) << "the second Enter records and closes";
  RankingStore store;
  ASSERT_TRUE(store.Open(RecordPath()));
  ASSERT_EQ(store.Records().size(), 1u);
  const RankingStore::Record& r = store.Records()[0];
  EXPECT_EQ(r.score, kScore);
  const CTamMusic& music = *app().music;
  EXPECT_EQ(music.length, 4) << "one second of song and its three extra seconds";
  EXPECT_EQ(r.song_size, SongSize(music.TotalNoteCount(), 4));
  EXPECT_EQ(r.code1, 2004);
  EXPECT_EQ(r.code2, 3);
  EXPECT_EQ(r.code3, 15);
  const auto parsed = ParseRankQuery(r.query);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->fields.id, "Alice");
  EXPECT_EQ(parsed->fields.score, kScore);
  EXPECT_EQ(parsed->fields.percent, kScore * 100 / kMax);
  EXPECT_EQ(parsed->fields.chart_sums, ChartSums(*music.human_track));
  EXPECT_EQ(parsed->fields.title, "Short");
  EXPECT_TRUE(VerifyRankQuery(*parsed, "127.0.0.1:8080", test::KeysFor("127.0.0.1:8080", "Alice", "secret99").public_key))
      << "signed for the ranking server of the settings";
  EXPECT_EQ(r.query.find("secret99"), std::string::npos) << "the password is never written";
  EXPECT_EQ(RecordPath().rfind(headless_.Home() + "data/", 0), 0u) << "the player's data folder: " << RecordPath();
}

// The whole dialog from the keyboard, the mouse away from it: the ID field takes typing when it
// opens, Tab goes to the password, Space ticks or clears the save-password box, Up and Down go
// back to the ID and to the password, and Enter in the password field presses OK.
TEST_F(VDLgSendTest, TheDialogWorksFromTheKeyboardAlone) {
  app().settings.tam_id = "";
  app().settings.tam_pass = "";
  app().settings.save_pass = 1;
  Move(10, 10);  // outside the dialog
  Open(VDLgSend::kRecordMode);
  Type("Alicf");
  Key(VDLgSend::kBackspace);
  Type("e");
  Key(VDLgSend::kTab);
  EXPECT_EQ(dialog_->Editing(), VDLgSend::kPasswordEdit);
  Type("wrong");
  Key(kSpace);
  EXPECT_FALSE(dialog_->SavePassword()) << "Space clears the box";
  EXPECT_EQ(app().settings.tam_pass, "wrong") << "and is never typed";
  Key(dialog_key::kUp);
  EXPECT_EQ(dialog_->Editing(), VDLgSend::kIdEdit);
  Type("2");
  Key(dialog_key::kDown);
  EXPECT_EQ(dialog_->Editing(), VDLgSend::kPasswordEdit);
  EXPECT_EQ(app().settings.tam_pass, "") << "the password is emptied as by Tab or a click";
  Type("secret99");
  Key(kSpace);
  Key(kSpace);
  EXPECT_FALSE(dialog_->SavePassword());
  Key(dialog_key::kEnter);
  EXPECT_TRUE(WaitFor([&] { return post_->ActiveDialog() == nullptr; })) << "Enter in the password field records and closes";
  EXPECT_EQ(app().settings.save_pass, 0);
  RankingStore store;
  ASSERT_TRUE(store.Open(RecordPath()));
  ASSERT_EQ(store.Records().size(), 1u);
  const auto parsed = ParseRankQuery(store.Records()[0].query);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->fields.id, "Alice2");
}

TEST_F(VDLgSendTest, WithTheFocusOnNoButtonEnterDoesNothingUntilAKeyPutsItOnOne) {
  app().settings.tam_id = "Alice";
  app().settings.tam_pass = "secret99";
  Open(VDLgSend::kRecordMode);
  Key(dialog_key::kEnter);  // ends the typing of the ID
  Move(200, 200);  // inside the dialog, over no button
  EXPECT_EQ(dialog_->Focus(), -1);
  Key(dialog_key::kEnter);
  EXPECT_EQ(post_->ActiveDialog(), dialog_);
  EXPECT_FALSE(res::PathExists(RecordPath()));
  Key(dialog_key::kRight);
  EXPECT_EQ(dialog_->Focus(), 0);
  Key(dialog_key::kLeft);
  EXPECT_EQ(dialog_->Focus(), 1);
  Key(dialog_key::kLeft);
  EXPECT_EQ(dialog_->Focus(), 0);
  Key(dialog_key::kEnter);
  EXPECT_TRUE(WaitFor([&] { return post_->ActiveDialog() == nullptr; }));
  EXPECT_TRUE(res::PathExists(RecordPath()));
}

TEST_F(VDLgSendTest, CancelAfterTickingTheBoxKeepsTheNewSavePasswordStateAndWritesNothing) {
  // Both starting states are tried, since one click must flip the box either way: 1 becomes 0 and
  // 0 becomes 1, hence 1 - start below. Cancel does not undo the flip.
  for (int start : {1, 0}) {
    app().settings.save_pass = start;
    Open(VDLgSend::kRecordMode);
    EXPECT_EQ(dialog_->SavePassword(), start == 1);
    Click(VDLgSend::kCheckBox);
    EXPECT_EQ(dialog_->SavePassword(), start == 0);
    // Two pixels inside the button's corner; hovering alone moves the focus, before any click.
    Move(VDLgSend::kCancel.left + 2, VDLgSend::kCancel.top + 2);
    EXPECT_EQ(dialog_->Focus(), 1);
    Click(VDLgSend::kCancel);
    EXPECT_EQ(post_->ActiveDialog(), nullptr);
    EXPECT_EQ(app().settings.save_pass, 1 - start);
    EXPECT_FALSE(res::PathExists(RecordPath()));
  }
}

TEST_F(VDLgSendTest, RecordModeNeverTouchesTheNetwork) {
  Listener server;
  app().settings.rank_host = "http://127.0.0.1:" + std::to_string(server.Port());
  app().settings.tam_id = "Alice";
  app().settings.tam_pass = "secret99";
  Open(VDLgSend::kRecordMode);
  Click(VDLgSend::kOk);
  EXPECT_TRUE(WaitFor([&] { return post_->ActiveDialog() == nullptr; }));
  EXPECT_TRUE(res::PathExists(RecordPath()));
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_FALSE(server.Contacted());
}

// The keys are derived (a tenth of a second) on the sender's worker, never in the frame loop:
// while the worker is held before it, frames go on with the dialog open and nothing written.
TEST_F(VDLgSendTest, RecordingDerivesTheKeysOnTheWorkerAndThenCloses) {
  app().settings.tam_id = "Alice";
  app().settings.tam_pass = "secret99";
  auto hold = std::make_shared<SendStepHold>(RankSender::Step::kBuild);
  ReleaseAtEnd guard{hold};
  dialog_->SetSendHold(SendStepHold::For(hold));
  Open(VDLgSend::kRecordMode);
  Click(VDLgSend::kOk);
  hold->AwaitHeld();
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(post_->ActiveDialog(), dialog_) << "open while the record is made";
  EXPECT_EQ(dialog_->StatusLine(), "Write to File - Ranking.dat");
  EXPECT_FALSE(res::PathExists(RecordPath()));
  hold->Release();
  EXPECT_TRUE(WaitFor([&] { return post_->ActiveDialog() == nullptr; }));
  RankingStore store;
  ASSERT_TRUE(store.Open(RecordPath()));
  EXPECT_EQ(store.Records().size(), 1u);
}

// A record cancelled (Esc or Cancel) before its keys are made or just before its write writes
// nothing, and a new record starts at once: the file then holds the new records only, one for
// each case, each under the ID it was made with.
TEST_F(VDLgSendTest, ACancelledRecordWritesNothingAndANewOneStartsAtOnce) {
  using Step = RankSender::Step;
  const struct {
    Step step;
    bool by_escape;
  } cases[] = {{Step::kBuild, true}, {Step::kBuild, false}, {Step::kWrite, true}, {Step::kWrite, false}};
  platform::TraceCapture trace;
  app().settings.tam_pass = "secret99";
  size_t made = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(made);
    app().settings.tam_id = "Dropped";
    auto hold = std::make_shared<SendStepHold>(c.step);
    ReleaseAtEnd guard{hold};
    dialog_->SetSendHold(SendStepHold::For(hold));
    Open(VDLgSend::kRecordMode);
    Key(dialog_key::kEnter);  // ends the typing of the ID
    Click(VDLgSend::kOk);
    hold->AwaitHeld();
    Frame();
    EXPECT_EQ(post_->ActiveDialog(), dialog_);
    if (c.by_escape) Key(dialog_key::kEscape);
    else Click(VDLgSend::kCancel);
    ASSERT_EQ(post_->ActiveDialog(), nullptr) << "cancelled: the dialog closes";

    app().settings.tam_id = "Kept" + std::to_string(made);
    Open(VDLgSend::kRecordMode);
    Key(dialog_key::kEnter);
    Click(VDLgSend::kOk);
    EXPECT_TRUE(dialog_->Sending()) << "a new record starts at once";
    ASSERT_TRUE(WaitFor([&] { return post_->ActiveDialog() == nullptr; })) << dialog_->StatusLine();
    hold->Release();
    ++made;
    ASSERT_TRUE(WaitFor([&] { return Count(trace.Text(), "Ranking: a cancelled record stopped") == made; }))
        << trace.Text();
  }
  RankingStore store;
  ASSERT_TRUE(store.Open(RecordPath()));
  ASSERT_EQ(store.Records().size(), made);
  for (size_t i = 0; i < made; ++i) {
    const auto parsed = ParseRankQuery(store.Records()[i].query);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->fields.id, "Kept" + std::to_string(i));
  }
}

TEST_F(VDLgSendTest, SendModeNeverWritesTheRecordFile) {
  Listener server;  // answers nothing: the send is cut off by its time limit or by the test's end
  app().settings.rank_host = "http://127.0.0.1:" + std::to_string(server.Port());
  app().settings.tam_id = "Alice";
  app().settings.tam_pass = "secret99";
  Open(VDLgSend::kSendMode);
  Click(VDLgSend::kOk);
  EXPECT_EQ(post_->ActiveDialog(), dialog_) << "the dialog stays open while it sends";
  // The connection is made while frames go on, so it has to be waited for. Checking the record
  // file only afterwards makes sure that the send had really begun by then.
  EXPECT_TRUE(WaitFor([&] { return server.Contacted(); })) << "the send reached the server";
  EXPECT_FALSE(res::PathExists(RecordPath()));
}

TEST_F(VDLgSendTest, AMissingOrInvalidServerSettingIsShownAsAFailure) {
  app().settings.tam_id = "Alice";
  app().settings.tam_pass = "secret99";
  for (const char* host : {"", "ftp://example.org", "example.org"}) {
    app().settings.rank_host = host;
    Open(VDLgSend::kSendMode);
    Click(VDLgSend::kOk);
    Frame();
    EXPECT_EQ(dialog_->StatusLine(), "No Ranking Server Set") << host;
    EXPECT_EQ(post_->ActiveDialog(), dialog_);
    Key(dialog_key::kEscape);
  }
}

TEST_F(VDLgSendTest, TheDialogOnScreenInBothModes) {
  app().settings.tam_id = "Alice";
  app().settings.tam_pass = "secret99";
  for (int mode : {VDLgSend::kRecordMode, VDLgSend::kSendMode}) {
    Open(mode);
    Click(VDLgSend::kPasswordField);
    Type("abc");
    Frame();
    // The dialog's background is drawn at its corner, the password as stars with the caret.
    EXPECT_EQ(dialog_->Editing(), VDLgSend::kPasswordEdit);
    const std::string shot = headless_.Home() + (mode == 0 ? "record.png" : "send.png");
    EXPECT_TRUE(Shot(shot)) << shot;
    // The password field is still being typed into here, unlike in the tests that leave with a
    // single Escape, so Escape is pressed twice before the next mode is opened.
    Key(dialog_key::kEscape);
    Key(dialog_key::kEscape);
  }
}

}  // namespace
}  // namespace tam
