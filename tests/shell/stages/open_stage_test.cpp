/*
 * Follows the opening by the test clock through its two phases to the main menu, and checks that a
 * key or a click cuts it short. The headless app starts with the opening as its current stage, so
 * the tests need not enter it.
 */
#include "shell/stages/open_stage.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "shell/app.h"
#include "support/headless_app.h"

namespace tam {
namespace {

TEST(OpenStageTest, AnimatesForFourSecondsThenShowsTheCompanyLogoThenTheMainMenu) {
  testing_support::HeadlessApp headless;
  App& app = headless.app();
  auto* open = static_cast<OpenStage*>(app.stages[STAGE_OPEN].get());
  ASSERT_EQ(app.current_stage, open);
  const uint64_t start = headless.clock().NowMicros();
  auto seconds = [&] { return (headless.clock().NowMicros() - start) / 1e6; };

  ASSERT_TRUE(headless.IterateUntil([&] { return open->FrameIndex() >= 20; }, 1000));
  // Frame 20 at 100 ms a frame is due after 2.0 seconds.
  EXPECT_NEAR(seconds(), 2.0, 0.15);
  ASSERT_TRUE(headless.IterateUntil([&] { return open->Phase() == 1; }, 1000));
  // 40 frames of 100 ms, the last shown its 100 ms, then 26 fade steps of 100 ms.
  EXPECT_NEAR(seconds(), 4.1 + 2.7, 0.3);
  ASSERT_TRUE(headless.IterateUntil([&] { return app.current_stage != open; }, 2000));
  EXPECT_EQ(app.current_stage, app.stages[STAGE_MAIN_MENU].get());
  // The first phase ends near 6.8 seconds (4.1 + 2.7), and the second adds 2.6 and 2.7, which
  // makes 12.1 in all.
  EXPECT_NEAR(seconds(), 6.8 + 2.6 + 2.7, 0.6);
}

TEST(OpenStageTest, AnyKeyOrClickSkipsToTheMainMenu) {
  for (int input = 0; input < 2; ++input) {
    // Each input needs a new app, because the round before ended in the main menu.
    testing_support::HeadlessApp headless;
    App& app = headless.app();
    headless.Iterate();
    if (input == 0) headless.PushKey("Space", true);
    else headless.PushMouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    headless.Iterate();
    EXPECT_EQ(app.current_stage, app.stages[STAGE_MAIN_MENU].get());
  }
}

}  // namespace
}  // namespace tam
