/*
 * Plays the tutorial in a headless program on a test clock and checks its scene times, its clicks,
 * its pointer and the key names it draws. The fixture enters the tutorial from the main menu, and
 * the tests then step frames until a wanted scene or step is reached. Scene 1 depends on a picture
 * in the pack and may be passed over, so tests that meet it allow for that or skip. Key and mouse
 * handlers return the next stage, which the test applies itself.
 */
#include "stages/tutorial_stage.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "shell/app.h"
#include "sound/ear_ds.h"
#include "play/lane_keys.h"
#include "stages/tutorial_keys.h"
#include "stages/tutorial_script.h"
#include "support/headless_app.h"
#include "support/screen_names.h"

namespace tam {
namespace {

// tutorial_ is borrowed from the program's stage table and lives as long as headless_. A failed
// assertion in SetUp keeps the test body from running, so the tests can use the pointer without
// checking it.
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
    // The wait also ends when the tutorial is left, so the stage is compared once more afterwards
    // to tell arriving from leaving.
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
        // Leaving is tested first: Scene() is 0 again after the end and would be recorded as one
        // more scene.
        if (app().current_stage != tutorial_) return true;
        if (tutorial_->Scene() != shown.back().first) shown.push_back({tutorial_->Scene(), Millis()});
        return false;
      },
      40000);
  ASSERT_TRUE(done);
  // A closing entry with the end time, so that the last scene also has a successor to measure
  // against.
  shown.push_back({tutorial::kSceneCount, Millis()});
  EXPECT_EQ(app().current_stage, app().stages[STAGE_MAIN_MENU].get());
  EXPECT_EQ(tutorial_->Scene(), 0);
  EXPECT_FALSE(app().sound->MusicPlaying()) << "the tune stops at the end";
  const int32_t script[] = {2000, 20000, 55950, 5700, 38500, 6000, 5600, 5700};
  // Scene 1 shows the options screen; a pack without its pictures passes over it.
  const bool options_screen = app().pack->ExtractToTemp("bgoption.bmp");
  // Eight scenes and the closing entry make nine; without the options screen scene 0 is followed
  // directly by scene 2, which leaves eight.
  ASSERT_EQ(shown.size(), options_screen ? 9u : 8u);
  for (size_t i = 0; i + 1 < shown.size(); ++i) {
    const int s = shown[i].first;
    SCOPED_TRACE(testing::Message() << "scene " << s);
    EXPECT_EQ(shown[i + 1].first, s == 0 && !options_screen ? 2 : s + 1);
    // A scene lasts its script time, plus the frame that notices the end and the fade-out.
    const uint64_t took = shown[i + 1].second - shown[i].second;
    // Scene 0, with 2000 ms in the script, may take from 2000 to 2999 ms.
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
    // SetUp has already entered the tutorial for the first case; later cases start from the main
    // menu, where the previous round ended.
    if (app().current_stage != tutorial_) app().ChangeStage(STAGE_TUTORIAL, Fade::kYes);
    ASSERT_EQ(tutorial_->Scene(), 0) << "a new start begins at scene 0";
    ASSERT_TRUE(RunToScene(c.scene));
    headless_.Iterate();
    const StageId result = c.click ? tutorial_->OnMouseDown({}) : tutorial_->OnKeyDown(c.key);
    EXPECT_EQ(result, STAGE_MAIN_MENU);
    // Checked before the stage change below, so it is the key or click handler itself that must
    // stop the tune.
    EXPECT_FALSE(app().sound->MusicPlaying());
    app().ChangeStage(result, Fade::kYes);
  }
}

TEST_F(TutorialStageTest, EachClickOfTheSelectSceneSoundsOnce) {
  ASSERT_TRUE(RunToScene(2));
  int clicks = 0;
  ASSERT_TRUE(headless_.IterateUntil(
      [&] {
        // Read while scene 2 is still running, so the value kept is the last one seen there,
        // whatever the next scene does to the counter.
        if (tutorial_->Scene() == 2) clicks = tutorial_->ClicksPlayed();
        return tutorial_->Scene() != 2;
      },
      20000));
  EXPECT_EQ(clicks, 15) << "fifteen clicking steps, each drawn in many frames, each heard once";
}

TEST_F(TutorialStageTest, TheFirstGlideOfTheOptionsSceneStartsAtTheRealMouse) {
  // Waiting for 1 or more also ends the wait when the scene is passed over; waiting for exactly 1
  // would use up the frames.
  ASSERT_TRUE(headless_.IterateUntil([&] { return tutorial_->Scene() >= 1; }, 2000));
  if (tutorial_->Scene() != 1) GTEST_SKIP() << "this build's pack has no options screen";
  app().mouse_x = 600;
  app().mouse_y = 20;
  // The mouse is taken at the scene's Enter: enter scene 1 again with the mouse moved.
  app().ChangeStage(STAGE_TUTORIAL, Fade::kNo);
  ASSERT_EQ(tutorial_->Scene(), 1);
  headless_.Iterate();
  EXPECT_EQ(tutorial_->Pointer(), (tutorial::Point{600, 20}));
}

// The page of the tutorial's current frame drawn with the lane keys `keys`.
platform::Bitmap PageWithKeys(App& app, TutorialStage& tutorial, const std::array<uint32_t, kLaneCount>& keys) {
  app.settings.lane_keys = keys;
  tutorial.Draw();
  return app.display->Snapshot();
}

TEST_F(TutorialStageTest, TheKeysItTeachesAreThePlayersKeys) {
  // Q, W, E, Numpad 5, left Shift, Up and 1.
  const std::array<uint32_t, kLaneCount> chosen = {0x51, 0x57, 0x45, 0x65, 0xA0, 0x26, 0x31};
  // The fourth name is Num followed by an ellipsis in UTF-8: the name of Numpad 5 is shown
  // shortened.
  const std::vector<std::string> names = {"Q", "W", "E", "Num\xE2\x80\xA6", "LShift", "Up", "1"};
  const struct {
    int scene, step;
    tutorial::Point caption;
    int keycap_top;
    bool under_the_lanes;  // a picture of the play screen, its keys named
  } cases[] = {
      {1, tutorial::kPlayKeysCaption, {347, 332}, tutorial::kPlayKeysKeycapTop, false},
      {4, 2 * tutorial::kTheKeysCaption + 1, {347, 332}, tutorial::kTheKeysKeycapTop, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scene " << c.scene);
    ASSERT_TRUE(RunToScene(c.scene));
    ASSERT_TRUE(headless_.IterateUntil([&] { return tutorial_->Step() == c.step && tutorial_->CaptionVisible(); },
                                       20000));
    // Both pages are drawn without stepping a frame between them, so the clock stands still and
    // the keys are what differs.
    const platform::Bitmap defaults = PageWithKeys(app(), *tutorial_, kDefaultLaneKeys);
    EXPECT_EQ(tutorial_->KeyNamesShown(), (std::vector<std::string>{"A", "S", "C", "Space", "M", "L", ";"}));
    const platform::Bitmap players = PageWithKeys(app(), *tutorial_, chosen);
    EXPECT_EQ(tutorial_->KeyNamesShown(), names);
    // The caps' row and the names under the play screen's keys change, nothing else.
    const platform::Rect caps{c.caption.x + tutorial::KeycapRect(0, c.keycap_top).left,
                              c.caption.y + c.keycap_top,
                              c.caption.x + tutorial::KeycapRect(6, c.keycap_top).right,
                              c.caption.y + c.keycap_top + tutorial::kKeycapHeight};
    // Seven lanes of 27 pixels, from x 221 to 410.
    const platform::Rect lanes{221, 462, 221 + 27 * 7, 480};
    const testing_support::PageChange all = testing_support::ChangedPixels(defaults, players, {0, 0, 640, 480});
    const testing_support::PageChange on_caps = testing_support::ChangedPixels(defaults, players, caps);
    const testing_support::PageChange under = testing_support::ChangedPixels(defaults, players, lanes);
    EXPECT_GT(on_caps.count, 0) << "the caps name the player's keys";
    EXPECT_EQ(under.count > 0, c.under_the_lanes);
    // The two areas account for the whole page's changes, so a pixel changed anywhere else would
    // make the total larger than their sum.
    EXPECT_EQ(all.count, on_caps.count + under.count) << "changed from x " << all.bounds.left << " to "
                                                       << all.bounds.right << ", y " << all.bounds.top << " to "
                                                       << all.bounds.bottom;
  }
}

}  // namespace
}  // namespace tam
