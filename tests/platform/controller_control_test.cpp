// A controller's controls as the settings and scripts write them, and as the key dialog names them.
#include "platform/controller_control.h"

#include <gtest/gtest.h>

#include <SDL2/SDL_gamecontroller.h>

namespace tam::platform {
namespace {

constexpr Control Pad(SDL_GameControllerButton b) { return {ControlKind::kPadButton, static_cast<uint8_t>(b)}; }

// One row checks both directions: control to text and text back to control. The label only goes
// one way.
struct Written {
  Control control;
  const char* text;
  const char* label;
};

TEST(ControlTextTest, EveryKindOfControlIsWrittenReadBackAndNamed) {
  // Joystick controls are stored from 0 but written from 1, so index 255 is "b256" and hat 1 is
  // "h2left". The empty control is written "-" and must read back as itself, with no label.
  const Written cases[] = {
      {Pad(SDL_CONTROLLER_BUTTON_A), "a", "A"},
      {Pad(SDL_CONTROLLER_BUTTON_DPAD_LEFT), "dpleft", "LEFT"},
      {Pad(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), "leftshoulder", "LB"},
      {Pad(SDL_CONTROLLER_BUTTON_BACK), "back", "BACK"},
      {Pad(SDL_CONTROLLER_BUTTON_TOUCHPAD), "touchpad", "TOUCH"},
      {{ControlKind::kPadAxisPlus, SDL_CONTROLLER_AXIS_TRIGGERRIGHT}, "+righttrigger", "RT"},
      {{ControlKind::kPadAxisMinus, SDL_CONTROLLER_AXIS_LEFTX}, "-leftx", "LX-"},
      {{ControlKind::kPadAxisPlus, SDL_CONTROLLER_AXIS_RIGHTY}, "+righty", "RY+"},
      {{ControlKind::kButton, 0}, "b1", "B1"},
      {{ControlKind::kButton, 255}, "b256", "B256"},
      {{ControlKind::kAxisPlus, 0}, "+a1", "A1+"},
      {{ControlKind::kAxisMinus, 1}, "-a2", "A2-"},
      {{ControlKind::kHatUp, 0}, "h1up", "H1UP"},
      {{ControlKind::kHatLeft, 1}, "h2left", "H2LEFT"},
      {{}, "-", ""},
  };
  for (const Written& c : cases) {
    EXPECT_EQ(ControlText(c.control), c.text);
    EXPECT_EQ(ControlLabel(c.control), c.label) << c.text;
    const auto read = ParseControl(c.text);
    // Stops at the first text that fails to parse, because the next line dereferences the result.
    ASSERT_TRUE(read) << c.text;
    EXPECT_EQ(*read, c.control) << c.text;
  }
}

TEST(ControlTextTest, TextsThatNameNoControlAreRefused) {
  // Covers numbers outside 1 to 256 ("b0", "b257"), a leading zero, axes without a sign, hats
  // without a known direction, wrong case, and stray characters before or after a valid name.
  for (const char* text : {"", "A", "Start", "b0", "b01", "b257", "b1x", "a1", "+a0", "+a", "h1", "h0up",
                           "h1north", "+", "+b1", "leftx", "+lefttrigger+", "-a1-", "dpleft ", " a", "=a"})
    EXPECT_FALSE(ParseControl(text)) << '"' << text << '"';
  // A bare "b" has no number, so it must not be taken for the start of a joystick button such as
  // "b1".
  ASSERT_TRUE(ParseControl("b"));
  EXPECT_EQ(*ParseControl("b"), Pad(SDL_CONTROLLER_BUTTON_B)) << "a gamepad's B, not a joystick's button";
}

// The kind of a control alone decides which controller it belongs to; its index plays no part.
TEST(ControlTextTest, GamepadControlsBelongToGamepadsAndTheOthersToJoysticks) {
  EXPECT_EQ(KindOfControl(ControlKind::kPadButton), ControllerKind::kGamepad);
  EXPECT_EQ(KindOfControl(ControlKind::kPadAxisMinus), ControllerKind::kGamepad);
  EXPECT_EQ(KindOfControl(ControlKind::kButton), ControllerKind::kJoystick);
  EXPECT_EQ(KindOfControl(ControlKind::kHatDown), ControllerKind::kJoystick);
}

}  // namespace
}  // namespace tam::platform
