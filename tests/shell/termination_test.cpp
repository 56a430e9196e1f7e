/*
 * Checks two ways of asking the program to end: a window close puts the quit question, which the
 * fixture answers with No, while a termination signal ends the loop at its next pass without
 * asking. Signal handlers belong to the whole process and outlast each headless app, so every test
 * puts them back for the tests that follow.
 */
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <signal.h>

#include "platform/message_box.h"
#include "platform/termination_signals.h"
#include "shell/startup.h"
#include "support/headless_app.h"

namespace tam {
namespace {

// A player who answers "No" to the quit question; the program's own signal handling.
class TerminationTest : public ::testing::Test {
 protected:
  TerminationTest() {
    platform::CatchTerminationSignals();
    platform::SetAnswerWithoutDisplay(false);
  }
  ~TerminationTest() override {
    platform::SetAnswerWithoutDisplay(true);
    // Releasing the handlers before clearing means that no signal caught in between can leave a
    // new record behind.
    platform::ReleaseTerminationSignals();
    platform::ClearTerminationSignal();
  }
};

TEST_F(TerminationTest, AWindowCloseAsksTheQuestionAndNoKeepsTheProgramRunning) {
  testing_support::HeadlessApp headless;
  App& app = headless.app();
  const int asked = platform::QuestionsAsked();
  SDL_Event close{};
  close.type = SDL_QUIT;
  SDL_PushEvent(&close);
  headless.Iterate();
  headless.Iterate();
  // Two passes raise the count by one, so a single close is not asked about again on the next
  // pass.
  EXPECT_EQ(platform::QuestionsAsked(), asked + 1);
  EXPECT_FALSE(app.quit);
}

TEST_F(TerminationTest, EachTerminationSignalEndsTheLoopWithoutAQuestion) {
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    testing_support::HeadlessApp headless;
    App& app = headless.app();
    headless.Iterate();
    ASSERT_FALSE(app.quit);
    const int asked = platform::QuestionsAsked();
    // raise returns only after the handler has run, so the signal is already recorded on the next
    // line, before the loop makes its pass.
    ASSERT_EQ(raise(signal_number), 0);
    EXPECT_EQ(platform::TerminationSignalReceived(), signal_number);
    headless.Iterate();
    EXPECT_TRUE(app.quit) << "the loop ends at the next pass";
    EXPECT_EQ(platform::QuestionsAsked(), asked);
    // The record outlasts this round's app and must be cleared, since the next round expects quit
    // to be false after its first pass.
    platform::ClearTerminationSignal();
  }
}

TEST_F(TerminationTest, ASignalEndsTheLoopAlsoInTheBackground) {
  testing_support::HeadlessApp headless;
  App& app = headless.app();
  headless.Iterate();
  OnFocusChange(app, 1);
  headless.Iterate();
  ASSERT_FALSE(app.active);
  ASSERT_FALSE(app.quit);
  ASSERT_EQ(raise(SIGTERM), 0);
  headless.Iterate();
  EXPECT_TRUE(app.quit);
}

TEST(TerminationSignalsTest, ASignalIgnoredAtTheStartStaysIgnored) {
  signal(SIGHUP, SIG_IGN);  // as nohup starts a program
  platform::CatchTerminationSignals();
  ASSERT_EQ(raise(SIGHUP), 0);
  EXPECT_EQ(platform::TerminationSignalReceived(), 0);
  ASSERT_EQ(raise(SIGTERM), 0);
  EXPECT_EQ(platform::TerminationSignalReceived(), SIGTERM);
  platform::ReleaseTerminationSignals();
  platform::ClearTerminationSignal();
  struct sigaction action {};
  // With a null new action sigaction changes nothing and just reads the present handler.
  sigaction(SIGHUP, nullptr, &action);
  EXPECT_EQ(action.sa_handler, SIG_IGN);
  sigaction(SIGTERM, nullptr, &action);
  EXPECT_EQ(action.sa_handler, SIG_DFL);
  // The release left SIGHUP ignored, so the test restores the default itself.
  signal(SIGHUP, SIG_DFL);
}

}  // namespace
}  // namespace tam
