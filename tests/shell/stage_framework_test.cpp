/*
 * Checks how the shell drives its current stage through changes, re-entry, quitting, focus loss,
 * volume steps and the fade to black. Two recording stages take over two slots of a headless app
 * and append to one shared log, so the order of calls across both can be compared as a list of
 * strings. The fixture enters stage A and then clears the log, so each test begins with A current
 * and no entries.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/stages/main_menu_stage.h"
#include "shell/startup.h"
#include "shell/tam_stage.h"
#include "sound/ear_ds.h"
#include "support/headless_app.h"

namespace tam {
namespace {

// A stage that records what the shell does to it.
class RecordingStage : public TamStage {
 public:
  RecordingStage(App& app, std::string name, std::vector<std::string>& log)
      : TamStage(app), name_(std::move(name)), log_(log) {}
  void Enter() override {
    // Logged before the base Enter runs, so the entry shows current_stage and the timer just as
    // ChangeStage left them.
    log_.push_back(name_ + ".Enter current=" + (app_.current_stage == this ? "self" : "other") +
                   " timer=" + std::to_string(app_.timer.Read()));
    TamStage::Enter();
  }
  void Leave() override {
    log_.push_back(name_ + ".Leave");
    TamStage::Leave();
  }
  StageId Frame() override {
    log_.push_back(name_ + ".Frame");
    return next_;
  }
  StageId OnActivate(int code) override {
    log_.push_back(name_ + ".OnActivate " + std::to_string(code));
    return STAGE_STAY;
  }
  void ApplyVolume() override {
    // Off by default, since logs are compared whole and an entry for each volume call would upset
    // the tests that are not about volume.
    if (log_volume_) log_.push_back(name_ + ".ApplyVolume");
    TamStage::ApplyVolume();
  }
  bool VolumeDownPlaying() { return VolumeDownSound().IsPlaying(); }
  StageId next_ = STAGE_STAY;
  bool log_volume_ = false;

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

class StageFrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App& app = headless_.app();
    auto a = std::make_unique<RecordingStage>(app, "A", log_);
    auto b = std::make_unique<RecordingStage>(app, "B", log_);
    // The plain pointers are taken before the moves below hand ownership of the stages to the app.
    a_ = a.get();
    b_ = b.get();
    app.stages[STAGE_CREDIT] = std::move(a);
    app.stages[STAGE_OPTION] = std::move(b);
    app.ChangeStage(STAGE_CREDIT, Fade::kNo);
    log_.clear();
  }
  testing_support::HeadlessApp headless_;
  std::vector<std::string> log_;
  RecordingStage* a_ = nullptr;
  RecordingStage* b_ = nullptr;
};

TEST_F(StageFrameworkTest, OldStageLeavesBeforeTheNewOneEntersAndBecomesCurrentAfter) {
  App& app = headless_.app();
  // Five seconds pass first, so a timer still counting from A's start could not read near 0 when B
  // enters.
  headless_.clock().Advance(5'000'000);
  app.ChangeStage(STAGE_OPTION, Fade::kYes);
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[0], "A.Leave");
  EXPECT_EQ(log_[1].rfind("B.Enter current=other", 0), 0u) << log_[1];
  // The old stage's Leave restarted the timer, so the new stage starts near 0.
  EXPECT_LT(std::stoul(log_[1].substr(log_[1].find("timer=") + 6)), 1000u);
  EXPECT_EQ(app.current_stage, b_);
  EXPECT_EQ(b_->StartTime(), 0u);
  b_->UpdateElapsed();
  EXPECT_EQ(b_->Elapsed(), 0);
}

TEST_F(StageFrameworkTest, QuitLeavesButKeepsTheStageCurrent) {
  App& app = headless_.app();
  a_->next_ = STAGE_QUIT;
  headless_.Iterate();
  // One pass both runs the frame and acts on the id it returned. Comparing the whole log also
  // shows that no stage is entered after the Leave.
  EXPECT_EQ(log_, (std::vector<std::string>{"A.Frame", "A.Leave"}));
  EXPECT_TRUE(app.quit);
  EXPECT_EQ(app.current_stage, a_);
}

TEST_F(StageFrameworkTest, ReenteringTheCurrentStageAndIgnoredIds) {
  App& app = headless_.app();
  app.ChangeStage(STAGE_CREDIT, Fade::kNo);
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[0], "A.Leave");
  EXPECT_EQ(log_[1].rfind("A.Enter current=self", 0), 0u);
  log_.clear();
  // Leave runs even when the id leads to no stage, so four such ids give four Leave entries, no
  // Enter, and A stays current.
  for (StageId id : {STAGE_NONE, StageId{0}, StageId{99}, StageId{-4}}) app.ChangeStage(id, Fade::kNo);
  EXPECT_EQ(log_, (std::vector<std::string>(4, "A.Leave")));
  EXPECT_EQ(app.current_stage, a_);
}

TEST_F(StageFrameworkTest, FocusLossStopsFramesUntilTheFocusComesBack) {
  OnFocusChange(headless_.app(), 1);
  headless_.Iterate();
  headless_.Iterate();
  OnFocusChange(headless_.app(), 2);
  headless_.Iterate();
  // Three passes ran but only one Frame is logged: the two passes between codes 1 and 2 gave none.
  EXPECT_EQ(log_, (std::vector<std::string>{"A.OnActivate 1", "A.OnActivate 2", "A.Frame"}));
}

TEST_F(StageFrameworkTest, VolumeStepsPlayTheCurrentStagesSoundAndReapplyItsVolume) {
  App& app = headless_.app();
  a_->log_volume_ = true;
  ASSERT_EQ(app.sound->Volume(), 100);
  app.sound->ChangeVolume(+1);  // beyond 100: nothing at all
  EXPECT_TRUE(log_.empty());
  app.sound->ChangeVolume(-1);
  EXPECT_EQ(app.sound->Volume(), 99);
  EXPECT_EQ(log_, (std::vector<std::string>{"A.ApplyVolume"}));
  EXPECT_TRUE(a_->VolumeDownPlaying());
}

TEST_F(StageFrameworkTest, FadeOutEndsBlackOnABlackScreen) {
  App& app = headless_.app();
  app.display->SetPalette(platform::Palette{});
  platform::Palette bright{};
  for (auto& e : bright) e = {200, 150, 250, 0};
  app.display->SetPalette(bright);
  app.display->RealizePalette(platform::RetraceWait::kNo);
  // Measured from here, twelve retraces of at least 16 ms each must add up to 192'000 microseconds
  // or more.
  const uint64_t before = headless_.clock().NowMicros();
  app.FadeOutScreen();
  const platform::Bitmap shown = app.display->Snapshot();
  // The limit of 3 on the sum leaves room for one unit in each channel instead of demanding exact
  // zeros.
  for (const auto& e : shown.palette) EXPECT_LE(e.red + e.green + e.blue, 3);
  // Index 0 everywhere means the picture itself was cleared, not just hidden by a dark palette.
  for (uint8_t p : shown.pixels) ASSERT_EQ(p, 0);
  // Eleven scaled steps and the black one, each on its own retrace, then the flip.
  EXPECT_GE(headless_.clock().NowMicros() - before, 12u * 16'000u);
}

}  // namespace
}  // namespace tam
