// The latency calibration, driven by a script on the test clock: taps at known offsets from
// the clicks store their median.
#include "stages/calibration_stage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  app.ChangeStage(STAGE_CALIBRATE, Fade::kNo);
  auto* stage = static_cast<CalibrationStage*>(app.current_stage);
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
    return app.quit;
  }, 2000)) << "the calibration ends by itself";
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

}  // namespace
}  // namespace tam
