// The scripts' controller lines (SDL's virtual devices attached, pressed and unplugged) and the
// wait for work in flight.
#include "shell/script_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tam {
namespace {

using K = ScriptAction::Kind;

// One script goes through the parser in a single call, so the actions must come out in the order
// of their lines: two attaches, down, up, down, detach. A gamepad attach leaves its number in a at
// 0, while a joystick attach has 1 there and its three counts in b, c and d.
TEST(ScriptParserTest, ControllerLinesAreReadWithTheirDeviceNumbersNamesAndControls) {
  std::vector<ScriptAction> actions;
  std::string error;
  ASSERT_TRUE(ParseScript("controller-attach gamepad Test Pad  # the first\n"
                          "controller-attach joystick 7 1 0 Seven Keys\n"
                          "controller-down 1 dpleft\ncontroller-up 2 +a1\ncontroller-down 2 h1up\n"
                          "controller-detach 2\n",
                          actions, &error))
      << error;
  // Stops the test on a wrong count, since the indexes up to 5 below would otherwise read past the
  // vector's end.
  ASSERT_EQ(actions.size(), 6u);
  EXPECT_EQ(actions[0].kind, K::kControllerAttach);
  EXPECT_EQ(actions[0].a, 0);
  EXPECT_EQ(actions[0].text, "Test Pad") << "the name is the rest of the line, up to a comment";
  EXPECT_EQ(actions[1].a, 1);
  EXPECT_EQ(actions[1].b, 7);
  EXPECT_EQ(actions[1].c, 1);
  EXPECT_EQ(actions[1].d, 0);
  EXPECT_EQ(actions[1].text, "Seven Keys");
  EXPECT_EQ(actions[2].kind, K::kControllerDown);
  EXPECT_EQ(actions[2].a, 1);
  EXPECT_EQ(actions[2].text, "dpleft");
  EXPECT_EQ(actions[3].kind, K::kControllerUp);
  EXPECT_EQ(actions[3].text, "+a1");
  EXPECT_EQ(actions[5].kind, K::kControllerDetach);
  EXPECT_EQ(actions[5].a, 2);
}

TEST(ScriptParserTest, BadControllerLinesAreRefusedWithTheirLine) {
  // The limits show in the pairs: 7 is accepted above where 65 is refused, controller numbers
  // start at 1, and in "7 1 Keys" the name stands where the third number belongs.
  const struct {
    const char* line;
    const char* why;
  } cases[] = {
      {"controller-attach", "'controller-attach' needs 'gamepad' or 'joystick'"},
      {"controller-attach wheel Racer", "'controller-attach' needs 'gamepad' or 'joystick'"},
      {"controller-attach gamepad", "'controller-attach' needs the device's name"},
      {"controller-attach joystick 7 1 Keys", "'controller-attach joystick' needs its buttons"},
      {"controller-attach joystick 65 1 0 Keys", "'controller-attach joystick' needs its buttons"},
      {"controller-attach joystick 7 1 0", "'controller-attach' needs the device's name"},
      {"controller-down 1", "'controller-down' needs a controller number and a control"},
      {"controller-down 0 a", "'controller-down' needs a controller number and a control"},
      {"controller-up 1 sideways", "unknown control 'sideways'"},
      {"controller-up 1 -", "unknown control '-'"},
      {"controller-detach", "'controller-detach' needs a controller number"},
  };
  for (const auto& c : cases) {
    std::vector<ScriptAction> actions;
    std::string error;
    EXPECT_FALSE(ParseScript(std::string("wait 1\n") + c.line + "\n", actions, &error)) << c.line;
    // rfind with position 0 can match at the start alone, so this is a starts-with check; the
    // message may go on after the expected words.
    EXPECT_EQ(error.rfind(std::string("line 2: ") + c.why, 0), 0u) << c.line << ": " << error;
  }
}

TEST(ScriptParserTest, WaitIdleTakesItsRealTimeLimitInSeconds) {
  std::vector<ScriptAction> actions;
  std::string error;
  ASSERT_TRUE(ParseScript("wait 2\nwait-idle 120\n", actions, &error)) << error;
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[1].kind, K::kWaitIdle);
  EXPECT_EQ(actions[1].a, 120);
  // A missing, zero, negative or non-numeric limit gets the same message, compared here as a
  // whole.
  for (const char* line : {"wait-idle", "wait-idle 0", "wait-idle -5", "wait-idle soon"}) {
    EXPECT_FALSE(ParseScript(std::string("wait 1\n") + line + "\n", actions, &error)) << line;
    EXPECT_EQ(error, "line 2: 'wait-idle' needs a count of seconds") << line;
  }
}

}  // namespace
}  // namespace tam
