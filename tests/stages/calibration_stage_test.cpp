// The latency screen, driven by a script on the test clock: taps at known offsets from the
// clicks store their median, for --calibrate and from the options' LATENCY item.
#include "stages/calibration_stage.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "options/option_stage.h"
#include "platform/png_file.h"
#include "shell/app.h"
#include "shell/script_parser.h"
#include "shell/script_runner.h"
#include "support/headless_app.h"

namespace tam {
namespace {

// A script that starts the clicks with lane key A, then taps it `offsets_ms` after clicks
// 0, 1, 2, ... (the first click comes one second after the start).
std::string TapScript(const std::vector<int>& offsets_ms) {
  std::string script = "key-down A\nkey-up A\n";
  int at = 0;  // milliseconds after the start key
  for (size_t k = 0; k < offsets_ms.size(); ++k) {
    const int tap = 1000 + 500 * static_cast<int>(k) + offsets_ms[k];
    script += "wait-ms " + std::to_string(tap - at) + "\nkey-down A\nkey-up A\n";
    at = tap;
  }
  return script;
}

struct CalibrationCase {
  const char* what;
  std::vector<int> offsets_ms;
  int stored;  // the setting afterwards (it starts at 7)
};
void PrintTo(const CalibrationCase& c, std::ostream* os) { *os << c.what; }

class Calibration : public ::testing::TestWithParam<CalibrationCase> {};

TEST_P(Calibration, StoresTheMedianOffsetOfTheTaps) {
  const CalibrationCase& c = GetParam();
  testing_support::HeadlessApp headless;
  App& app = headless.app();
  app.settings.latency_ms = 7;
  auto* stage = static_cast<CalibrationStage*>(app.stages[STAGE_CALIBRATE].get());
  stage->SetLeaveTo(STAGE_QUIT);  // as --calibrate starts it
  app.ChangeStage(STAGE_CALIBRATE, Fade::kNo);
  ASSERT_EQ(app.current_stage, app.stages[STAGE_CALIBRATE].get());
  std::vector<ScriptAction> actions;
  std::string error;
  ASSERT_TRUE(ParseScript(TapScript(c.offsets_ms), actions, &error)) << error;
  ScriptRunner runner(std::move(actions));
  app.script = &runner;
  ASSERT_TRUE(headless.IterateUntil([&] { return app.quit; }, 2000)) << "the calibration ends by itself";
  app.script = nullptr;
  EXPECT_EQ(app.settings.latency_ms, c.stored);
  EXPECT_EQ(stage->Result().has_value(), c.stored != 7);
}

// A gamepad's lane button taps as a lane key does (each held 40 ms: a virtual device's press and
// release at one moment would be one state, never seen).
TEST(CalibrationControllerTest, AGamepadsLaneButtonStartsTheClicksAndTapsWithThem) {
  testing_support::HeadlessApp headless;
  App& app = headless.app();
  app.ChangeStage(STAGE_CALIBRATE, Fade::kNo);
  std::string script = "controller-attach gamepad Test Pad\nwait 2\ncontroller-down 1 x\nwait-ms 40\ncontroller-up 1 x\n";
  int at = 40;
  for (int k = 0; k < 6; ++k) {
    const int tap = 1000 + 500 * k - 25;  // 25 ms early
    script += "wait-ms " + std::to_string(tap - at) + "\ncontroller-down 1 x\nwait-ms 40\ncontroller-up 1 x\n";
    at = tap + 40;
  }
  std::vector<ScriptAction> actions;
  std::string error;
  ASSERT_TRUE(ParseScript(script, actions, &error)) << error;
  ScriptRunner runner(std::move(actions));
  app.script = &runner;
  auto* stage = static_cast<CalibrationStage*>(app.current_stage);
  ASSERT_TRUE(headless.IterateUntil([&] {
    runner.BeforeEvents(app);
    return stage->Result().has_value();
  }, 2000)) << "the calibration ends by itself";
  EXPECT_FALSE(app.quit) << "the latency screen of the options stays after it";
  app.script = nullptr;
  runner.DetachControllers();
  ASSERT_TRUE(stage->Result());
  EXPECT_EQ(app.settings.latency_ms, -25);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Calibration,
    ::testing::Values(
        CalibrationCase{"taps 30 ms late with scatter and an outlier", {30, 28, 33, 30, 31, 29, 90, 30, 27, 32}, 30},
        CalibrationCase{"taps ahead of the clicks", {-22, -18, -20, -25, -20, -15, -20, -21}, -20},
        CalibrationCase{"on the clicks", {0, 0, 0, 0, 0, 0}, 0},
        CalibrationCase{"too few taps change nothing", {30, 30, 30}, 7}));

// Writes the frame to $TAMBALA_SHOT_DIR/<name>.png when that variable is set (for looking).
void Shot(App& app, const char* name) {
  if (const char* dir = std::getenv("TAMBALA_SHOT_DIR"))
    platform::WritePngFile(std::string(dir) + "/" + name + ".png", app.display->Snapshot());
}

void PressKey(testing_support::HeadlessApp& headless, const char* name) {
  headless.PushKey(name, true);
  headless.Iterate();
  headless.PushKey(name, false);
  headless.Iterate();
}

// From the options: LATENCY opens the latency screen, whose calibration stores its median and
// stays on screen with every lamp lit, the taps marked and the new value; BACK leads back to
// the options. Escape in the middle of a second calibration stores nothing and goes back too.
TEST(CalibrationFromTheOptions, StoresTheMedianAndGoesBackToTheOptions) {
  testing_support::HeadlessApp headless;
  App& app = headless.app();
  app.settings.latency_ms = 7;
  app.ChangeStage(STAGE_OPTION, Fade::kNo);
  auto* options = static_cast<OptionStage*>(app.stages[STAGE_OPTION].get());
  auto* stage = static_cast<CalibrationStage*>(app.stages[STAGE_CALIBRATE].get());
  while (options->Selected() < OptionStage::kLatency) PressKey(headless, "Down");
  for (int i = 0; i < 20; ++i) headless.Iterate();  // the old highlight's fade
  Shot(app, "options_item_latency");
  PressKey(headless, "Return");
  ASSERT_TRUE(headless.IterateUntil([&] { return app.current_stage == stage; }, 200));
  for (int i = 0; i < 30; ++i) headless.Iterate();  // through the fade-in
  EXPECT_FALSE(stage->Running());
  EXPECT_EQ(stage->FocusedButton(), calibration_layout::kStart);
  Shot(app, "calibration_ready");

  // Taps 25 ms late, one of them far off; the median is 25.
  std::vector<ScriptAction> actions;
  std::string error;
  ASSERT_TRUE(ParseScript(TapScript({25, 22, 28, 25, 26, 24, 95, 25, 23, 27, 25, 25}), actions, &error)) << error;
  ScriptRunner runner(std::move(actions));
  app.script = &runner;
  ASSERT_TRUE(headless.IterateUntil([&] { return stage->Running() && stage->LampsLit() == 6; }, 2000));
  Shot(app, "calibration_running");
  ASSERT_TRUE(headless.IterateUntil([&] { return !stage->Running(); }, 2000)) << "the clicks end by themselves";
  app.script = nullptr;
  EXPECT_FALSE(app.quit) << "from the options the screen stays";
  EXPECT_EQ(app.current_stage, stage);
  EXPECT_EQ(app.settings.latency_ms, 25);
  EXPECT_EQ(stage->Result(), 25);
  EXPECT_EQ(stage->LampsLit(), CalibrationStage::kClicks);
  EXPECT_EQ(stage->Message(), "Latency 25 ms (the median of 12 taps), stored.");
  headless.Iterate();
  Shot(app, "calibration_stored");
  // A lane key after the end does not start another calibration by itself.
  PressKey(headless, "A");
  EXPECT_FALSE(stage->Running());

  // START (Enter on it) starts the clicks again; Escape stops them and changes nothing.
  PressKey(headless, "Return");
  EXPECT_TRUE(stage->Running());
  PressKey(headless, "Escape");
  EXPECT_FALSE(stage->Running());
  ASSERT_TRUE(headless.IterateUntil([&] { return app.current_stage == options; }, 200));
  EXPECT_EQ(app.settings.latency_ms, 25);
  EXPECT_FALSE(app.quit);
}

// DEFAULT puts the latency back to 0 at once, by keys and by the mouse; BACK by the mouse leads
// back to the options.
TEST(CalibrationFromTheOptions, DefaultIsZeroAndBackByTheMouse) {
  testing_support::HeadlessApp headless;
  App& app = headless.app();
  auto* stage = static_cast<CalibrationStage*>(app.stages[STAGE_CALIBRATE].get());
  app.ChangeStage(STAGE_OPTION, Fade::kNo);
  const platform::Rect item = OptionStage::kItems[OptionStage::kLatency];
  headless.PushMouse(SDL_MOUSEBUTTONDOWN, item.left + 5, item.top + 5);
  ASSERT_TRUE(headless.IterateUntil([&] { return app.current_stage == stage; }, 200));
  app.settings.latency_ms = -40;
  for (int i = 0; i < 30; ++i) headless.Iterate();  // through the fade-in
  Shot(app, "calibration_negative");
  PressKey(headless, "Right");
  EXPECT_EQ(stage->FocusedButton(), calibration_layout::kDefault);
  PressKey(headless, "Return");
  EXPECT_EQ(app.settings.latency_ms, 0);
  app.settings.latency_ms = 90;
  const platform::Rect def = calibration_layout::kButtons[calibration_layout::kDefault];
  headless.PushMouse(SDL_MOUSEBUTTONDOWN, def.left + 3, def.top + 3);
  headless.Iterate();
  EXPECT_EQ(app.settings.latency_ms, 0);
  const platform::Rect back = calibration_layout::kButtons[calibration_layout::kBack];
  headless.PushMouse(SDL_MOUSEMOTION, back.left + 3, back.top + 3);
  headless.Iterate();
  EXPECT_EQ(stage->FocusedButton(), calibration_layout::kBack);
  headless.PushMouse(SDL_MOUSEBUTTONDOWN, back.left + 3, back.top + 3);
  ASSERT_TRUE(headless.IterateUntil([&] { return app.current_stage == app.stages[STAGE_OPTION].get(); }, 200));
  EXPECT_FALSE(app.quit);
}

// The pictures are the size of the rectangles the screen draws them at and reacts in.
TEST(CalibrationPictures, MatchTheirRectangles) {
  testing_support::HeadlessApp headless;
  App& app = headless.app();
  auto size_is = [&](const std::string& name, int width, int height) {
    const platform::Bitmap b = app.LoadPackBitmap(name);
    EXPECT_EQ(b.width, width) << name;
    EXPECT_EQ(b.height, height) << name;
  };
  size_is(calibration_layout::kBackgroundPicture, platform::kScreenWidth, platform::kScreenHeight);
  size_is(calibration_layout::kLampPicture, calibration_layout::kLampSize, calibration_layout::kLampSize);
  size_is(calibration_layout::kTapMarkPicture, calibration_layout::kTapMarkWidth, calibration_layout::kTapMarkHeight);
  for (int b = 0; b < calibration_layout::kButtonCount; ++b) {
    const platform::Rect r = calibration_layout::kButtons[b];
    size_is("calib_btn" + std::to_string(b) + ".bmp", r.right - r.left, r.bottom - r.top);
  }
}

}  // namespace
}  // namespace tam
