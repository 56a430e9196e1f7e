/*
 * Drives the credits page inside a headless app and checks how it is left, that it looks the same
 * on a second visit, and that the packed credits agree with the built-in table. The fixture starts
 * on the main menu; ShowPage enters the page, lets the fade-in finish and hands back the picture
 * for comparing. The record test reads the pack directly and shows no page.
 */
#include "stages/credit_stage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/app.h"
#include "stages/credit_table.h"
#include "support/headless_app.h"

namespace tam {
namespace {

class CreditStageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app().ChangeStage(STAGE_MAIN_MENU, Fade::kNo);
    credit_ = app().stages[STAGE_CREDIT].get();
    ASSERT_NE(credit_, nullptr);
  }
  App& app() { return headless_.app(); }
  // Enters the page from the main menu and runs it until its fade-in is over.
  platform::Bitmap ShowPage() {
    app().ChangeStage(STAGE_CREDIT, Fade::kYes);
    // A non-fatal check, since the fatal ASSERT macros need a function that returns void.
    EXPECT_EQ(app().current_stage, credit_);
    for (int i = 0; i < 60; ++i) headless_.Iterate();
    return app().display->Snapshot();
  }
  testing_support::HeadlessApp headless_;
  TamStage* credit_ = nullptr;
};

TEST_F(CreditStageTest, AnyKeyOrClickGoesBackToTheMainMenu) {
  ShowPage();
  const uint32_t keys[] = {0x011B, 0x1C0D, 0x3B00, 0x4800, 0x1E61, 0x3920, 0x0000};
  // OnKeyDown answers with the stage to go to and leaves the change to its caller, so the page
  // stays up for the next key.
  for (uint32_t key : keys) EXPECT_EQ(credit_->OnKeyDown(key), STAGE_MAIN_MENU) << std::hex << key;
  for (int button : {1, 2, 3}) {
    platform::InputEvent click{};
    click.button = button;
    EXPECT_EQ(credit_->OnMouseDown(click), STAGE_MAIN_MENU) << button;
  }
  // Through the real event queue too.
  headless_.PushKey("Space", true);
  headless_.Iterate();
  EXPECT_EQ(app().current_stage, app().stages[STAGE_MAIN_MENU].get());
}

TEST_F(CreditStageTest, ThePageIsTheSameEveryTime) {
  const platform::Bitmap first = ShowPage();
  app().ChangeStage(STAGE_MAIN_MENU, Fade::kYes);
  for (int i = 0; i < 30; ++i) headless_.Iterate();
  const platform::Bitmap second = ShowPage();
  ASSERT_FALSE(first.Empty());
  EXPECT_EQ(first.pixels, second.pixels);
  EXPECT_EQ(0, std::memcmp(first.palette.data(), second.palette.data(), sizeof first.palette));
  // The page shows text over the background: the rows' colour stands in both blocks.
  int text_pixels = 0;
  for (int y = 89; y < 89 + 16 * 7; ++y)
    for (int x = 146; x < 474; ++x) text_pixels += first.At(x, y) == CreditStage::kTextColor;
  EXPECT_GT(text_pixels, 200);
}

TEST_F(CreditStageTest, ThePackHoldsTheCreditsAsFixedRecords) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(app().pack->ReadMember("credit.ini", bytes));
  // The size is settled first because field indexes the bytes without a check of its own and reads
  // on to a zero byte.
  ASSERT_EQ(bytes.size(), size_t{credits::kRecordBytes} * (credits::kBlock1.size() + credits::kBlock2.size()));
  auto field = [&](size_t record, size_t at) { return std::string(reinterpret_cast<const char*>(&bytes[record * credits::kRecordBytes + at])); };
  EXPECT_EQ(field(0, 0), credits::kBlock1[0].role);
  EXPECT_EQ(field(0, credits::kRoleBytes), credits::kBlock1[0].name);
  // Record 16 is the tenth of the second block, as the first block's seven records come before it:
  // 7 + 9 = 16.
  EXPECT_EQ(field(16, 0), credits::kBlock2[9].role);
  EXPECT_EQ(field(16, credits::kRoleBytes + credits::kNameBytes), credits::kHeading2);
}

}  // namespace
}  // namespace tam
