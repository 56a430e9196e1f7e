#include "shell/stages/main_menu_stage.h"

#include <gtest/gtest.h>

#include "shell/app.h"
#include "support/headless_app.h"

namespace tam {
namespace {

class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App& app = headless_.app();
    app.ChangeStage(STAGE_MAIN_MENU, Fade::kNo);
    menu_ = static_cast<MainMenuStage*>(app.stages[STAGE_MAIN_MENU].get());
    ASSERT_EQ(app.current_stage, menu_);
  }
  void SelectByKeys(int index) {
    menu_->OnKeyDown(0x4700);  // Home
    for (int i = 0; i < index; ++i) menu_->OnKeyDown(0x5000);
    ASSERT_EQ(menu_->Selected(), index);
  }
  testing_support::HeadlessApp headless_;
  MainMenuStage* menu_ = nullptr;
};

TEST_F(MainMenuTest, KeyTable) {
  const struct {
    int from;
    uint32_t key;
    StageId result;
    int selected_after;
  } cases[] = {
      {2, 0x011B, STAGE_QUIT, 2},       // Escape
      {0, 0x1C0D, STAGE_SELECT, 0},     // Enter activates the selection
      {3, 0x1C0D, STAGE_CREDIT, 3},
      {4, 0x3B00, STAGE_SELECT, 0},     // F1
      {0, 0x3D00, STAGE_TUTORIAL, 1},   // F3
      {0, 0x3F00, STAGE_OPTION, 2},     // F5
      {0, 0x4000, STAGE_CREDIT, 3},     // F6
      {0, 0x4200, STAGE_QUIT, 4},       // F8
      {3, 0x4700, STAGE_STAY, 0},       // Home
      {1, 0x4F00, STAGE_STAY, 4},       // End
      {2, 0x4800, STAGE_STAY, 1},       // Up
      {2, 0x4B00, STAGE_STAY, 1},       // Left
      {0, 0x4800, STAGE_STAY, 0},       // Up on the first button does nothing
      {2, 0x5000, STAGE_STAY, 3},       // Down
      {2, 0x4D00, STAGE_STAY, 3},       // Right
      {4, 0x5000, STAGE_STAY, 4},       // Down on the last button does nothing
      {1, 0x1E61, STAGE_STAY, 1},       // any other key
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " key " << std::hex << c.key);
    SelectByKeys(c.from);
    EXPECT_EQ(menu_->OnKeyDown(c.key), c.result);
    EXPECT_EQ(menu_->Selected(), c.selected_after);
  }
}

TEST_F(MainMenuTest, MouseSelectsByHitRectanglesAndClickActivatesTheSelection) {
  const struct {
    int x, y;
    int hit;
  } points[] = {
      {0, 145, 0},   {211, 359, 0}, {212, 300, 1},  // right edge exclusive; Tutorial starts at 197
      {200, 270, 0},                              // overlap of Play and Tutorial: the first wins
      {382, 283, 2}, {512, 414, 2}, {513, 300, 3},  // Options / Credits
      {513, 132, 4}, {583, 205, 4}, {584, 150, -1}, {320, 20, -1}, {100, 144, -1},
  };
  for (const auto& p : points) EXPECT_EQ(MainMenuStage::HitTest(p.x, p.y), p.hit) << p.x << "," << p.y;

  SelectByKeys(1);
  platform::InputEvent move;
  move.kind = platform::EventKind::kMouseMove;
  move.x = 550;
  move.y = 250;
  menu_->OnMouseMove(move);
  EXPECT_EQ(menu_->Selected(), 3);
  move.x = 320;
  move.y = 20;  // outside every button: the selection stays
  menu_->OnMouseMove(move);
  EXPECT_EQ(menu_->Selected(), 3);
  EXPECT_EQ(menu_->OnMouseDown(move), STAGE_CREDIT) << "a click anywhere activates the selection";
}

TEST_F(MainMenuTest, RippleGrowsEveryStepStartsTheOtherTwelvePixelsBelowAndDiesAfterFifteen) {
  SelectByKeys(2);
  const platform::Rect hit = MainMenuStage::kButtons[2].hit;
  for (int step = 1; step <= 12; ++step) {
    menu_->AdvanceRipples();
    EXPECT_EQ(menu_->RippleA().step, step);
    EXPECT_EQ(menu_->RippleA().rect, (platform::Rect{hit.left - step, hit.top - step, hit.right + step,
                                                      hit.bottom + step}));
    EXPECT_EQ(menu_->RippleB().active, step >= 12) << "step " << step;
  }
  // B started within A's twelfth step and grows in the same steps from then on.
  EXPECT_EQ(menu_->RippleB().step, 1);
  for (int step = 13; step <= 14; ++step) menu_->AdvanceRipples();
  EXPECT_TRUE(menu_->RippleA().active);
  EXPECT_EQ(menu_->RippleB().step, 3);
  menu_->AdvanceRipples();  // A's step passes 14
  EXPECT_FALSE(menu_->RippleA().active);
  EXPECT_EQ(menu_->RippleA().step, 0);
  EXPECT_EQ(menu_->RippleA().rect, hit);
  EXPECT_EQ(menu_->RippleB().step, 4);
  for (int step = 5; step <= 11; ++step) menu_->AdvanceRipples();
  EXPECT_FALSE(menu_->RippleA().active);
  menu_->AdvanceRipples();
  EXPECT_TRUE(menu_->RippleA().active) << "B, 12 pixels below, starts A again";
}

TEST_F(MainMenuTest, DrawShowsTheRippleInItsColoursAndInsideTheLogoArea) {
  App& app = headless_.app();
  SelectByKeys(0);
  // Let the fade-in finish and the ripple run a few steps (B not started yet).
  ASSERT_TRUE(headless_.IterateUntil([&] { return menu_->RippleA().step >= 6; }, 600));
  const MainMenuStage::Ripple shown_ripple = menu_->RippleA();
  ASSERT_FALSE(menu_->RippleB().active);
  menu_->Draw();  // draws the ripple as it was before this frame's step
  const platform::Surface& shown = app.display->FrontPage();
  EXPECT_EQ(shown.At(100, shown_ripple.rect.top), MainMenuStage::kRippleOuterColors[shown_ripple.step]);
  // Inside the logo area Play's right edge is drawn again in the logo colour of its step.
  EXPECT_EQ(shown.At(shown_ripple.rect.right - 1, 180), MainMenuStage::kRippleLogoColors[shown_ripple.step]);
  EXPECT_EQ(shown.At(shown_ripple.rect.right - 1, 300), MainMenuStage::kRippleOuterColors[shown_ripple.step])
      << "outside the logo area the outer colour stays";
}

TEST_F(MainMenuTest, SelectionSurvivesLeavingAndEnteringAgain) {
  App& app = headless_.app();
  SelectByKeys(3);
  app.ChangeStage(STAGE_MAIN_MENU, Fade::kYes);
  EXPECT_EQ(menu_->Selected(), 3);
}

}  // namespace
}  // namespace tam
