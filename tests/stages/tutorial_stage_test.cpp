/*
 * Plays the tutorial stage in a headless app, where minutes of script time pass on a test clock.
 * The fixture enters the stage from the main menu, and the tests then run frames while watching
 * the scene number, the stage in use, the tune and the click counter. What the script tests check
 * as single moments is checked here as a running whole: scene lengths, leaving early, one sound
 * for each clicking step, and the pointer starting at the real mouse.
 */
#include "stages/tutorial_stage.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <utility>
#include <vector>

#include "shell/app.h"
#include "sound/ear_ds.h"
#include "stages/tutorial_script.h"
#include "support/headless_app.h"

namespace tam {
namespace {

class TutorialStageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App& app = headless_.app();
    app.ChangeStage(STAGE_MAIN_MENU, Fade::kNo);
    tutorial_ = static_cast<TutorialStage*>(app.stages[STAGE_TUTORIAL].get());
    ASSERT_NE(tutorial_, nullptr);
    app.ChangeStage(STAGE_TUTORIAL, Fade::kYes);
    ASSERT_EQ(app.current_stage, tutorial_);
  }
  App& app() { return headless_.app(); }
  uint64_t Millis() { return headless_.clock().NowMicros() / 1000; }
  // Runs until the tutorial is in `scene` (or has left); answers whether it got there.
  bool RunToScene(int scene) {
    // The wait also ends when the stage is left, so a missed scene does not run on to the frame
    // limit. The second check tells the two endings apart.
    return headless_.IterateUntil([&] { return app().current_stage != tutorial_ || tutorial_->Scene() == scene; },
                                  20000) &&
           app().current_stage == tutorial_;
  }
  testing_support::HeadlessApp headless_;
  TutorialStage* tutorial_ = nullptr;
};

TEST_F(TutorialStageTest, RunsItsEightScenesOnTheScriptTimesThenShowsTheMainMenu) {
  EXPECT_EQ(tutorial_->Scene(), 0);
  EXPECT_TRUE(app().sound->MusicPlaying()) << "the tune starts with the first scene";
  // Each scene's time on the test clock: from its Enter to the Enter of the next one.
  std::vector<std::pair<int, uint64_t>> shown = {{0, Millis()}};
  const bool done = headless_.IterateUntil(
      [&] {
        // Leaving is tested first, because the scene number is back at 0 by then and would be
        // recorded as one more scene.
        if (app().current_stage != tutorial_) return true;
        if (tutorial_->Scene() != shown.back().first) shown.push_back({tutorial_->Scene(), Millis()});
        return false;
      },
      40000);
  ASSERT_TRUE(done);
  // A closing entry that gives the last scene an end time. With it, eight scenes make nine
  // entries, or eight when scene 1 is passed over.
  shown.push_back({tutorial::kSceneCount, Millis()});
  EXPECT_EQ(app().current_stage, app().stages[STAGE_MAIN_MENU].get());
  EXPECT_EQ(tutorial_->Scene(), 0);
  EXPECT_FALSE(app().sound->MusicPlaying()) << "the tune stops at the end";
  const int32_t script[] = {2000, 20000, 55950, 5700, 38500, 6000, 5600, 5700};
  // Scene 1 shows the options screen; a pack without its pictures passes over it.
  const bool options_screen = app().pack->ExtractToTemp("bgoption.bmp");
  ASSERT_EQ(shown.size(), options_screen ? 9u : 8u);
  for (size_t i = 0; i + 1 < shown.size(); ++i) {
    const int s = shown[i].first;
    SCOPED_TRACE(testing::Message() << "scene " << s);
    EXPECT_EQ(shown[i + 1].first, s == 0 && !options_screen ? 2 : s + 1);
    // A scene lasts its script time, plus the frame that notices the end and the fade-out.
    const uint64_t took = shown[i + 1].second - shown[i].second;
    EXPECT_GE(took, static_cast<uint64_t>(script[s]));
    EXPECT_LT(took, static_cast<uint64_t>(script[s]) + 1000);
  }
}

TEST_F(TutorialStageTest, AnyKeyOrClickInAnySceneEndsItAndTheNextStartIsSceneZero) {
  const struct {
    int scene;
    bool click;
    uint32_t key;
  } cases[] = {{0, false, 0x011B}, {2, false, 0x1C0D}, {2, true, 0}, {4, false, 0x1E61}, {5, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scene " << c.scene);
    // The first case finds the tutorial already entered by SetUp; later ones come back from the
    // main menu, where the case before left the app.
    if (app().current_stage != tutorial_) app().ChangeStage(STAGE_TUTORIAL, Fade::kYes);
    ASSERT_EQ(tutorial_->Scene(), 0) << "a new start begins at scene 0";
    ASSERT_TRUE(RunToScene(c.scene));
    headless_.Iterate();
    const StageId result = c.click ? tutorial_->OnMouseDown({}) : tutorial_->OnKeyDown(c.key);
    EXPECT_EQ(result, STAGE_MAIN_MENU);
    // The tune must stop in the handler itself, as the stage is changed only afterwards.
    EXPECT_FALSE(app().sound->MusicPlaying());
    app().ChangeStage(result, Fade::kYes);
  }
}

TEST_F(TutorialStageTest, EachClickOfTheSelectSceneSoundsOnce) {
  ASSERT_TRUE(RunToScene(2));
  int clicks = 0;
  ASSERT_TRUE(headless_.IterateUntil(
      [&] {
        // Read while scene 2 is still on, so the value kept is the last one seen there, whatever
        // the counter does in later scenes.
        if (tutorial_->Scene() == 2) clicks = tutorial_->ClicksPlayed();
        return tutorial_->Scene() != 2;
      },
      20000));
  EXPECT_EQ(clicks, 15) << "fifteen clicking steps, each drawn in many frames, each heard once";
}

TEST_F(TutorialStageTest, TheFirstGlideOfTheOptionsSceneStartsAtTheRealMouse) {
  ASSERT_TRUE(headless_.IterateUntil([&] { return tutorial_->Scene() >= 1; }, 2000));
  if (tutorial_->Scene() != 1) GTEST_SKIP() << "this build's pack has no options screen";
  app().mouse_x = 600;
  app().mouse_y = 20;
  // The mouse is taken at the scene's Enter: enter scene 1 again with the mouse moved.
  app().ChangeStage(STAGE_TUTORIAL, Fade::kNo);
  // Entering the tutorial from itself keeps the scene, unlike a start from the main menu, which
  // begins at 0.
  ASSERT_EQ(tutorial_->Scene(), 1);
  headless_.Iterate();
  EXPECT_EQ(tutorial_->Pointer(), (tutorial::Point{600, 20}));
}

}  // namespace
}  // namespace tam
