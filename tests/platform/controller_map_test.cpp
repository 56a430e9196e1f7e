// What a controller's control does: a lane on the screens that play them, a menu key elsewhere.
#include "platform/controller_map.h"

#include <gtest/gtest.h>

#include <SDL2/SDL_gamecontroller.h>

namespace tam::platform {
namespace {

constexpr uint32_t kEscape = 0x011B, kEnter = 0x1C0D, kUp = 0x4800, kLeft = 0x4B00, kRight = 0x4D00, kDown = 0x5000;
constexpr ControllerKind kPad = ControllerKind::kGamepad, kStick = ControllerKind::kJoystick;

constexpr Control Pad(SDL_GameControllerButton b) { return {ControlKind::kPadButton, static_cast<uint8_t>(b)}; }
// Takes the number as the settings write it, from 1, and stores the index from 0: Button(1) holds
// 0. A number of 0 would wrap to 255, so callers start at 1.
constexpr Control Button(int number) { return {ControlKind::kButton, static_cast<uint8_t>(number - 1)}; }
constexpr Control AxisPlus(int number) { return {ControlKind::kAxisPlus, static_cast<uint8_t>(number - 1)}; }
constexpr Control AxisMinus(int number) { return {ControlKind::kAxisMinus, static_cast<uint8_t>(number - 1)}; }

// The defaults describe a screen without lanes, where controls can only give menu keys.
constexpr ControlScreen kMenu{};
constexpr ControlScreen kSong{.plays_lanes = true};
// scratch_lane names the lane that the turntable plays, in either direction. kSong leaves it at
// its default, and there the turntable plays nothing.
constexpr ControlScreen kFiveKeyChart{.plays_lanes = true, .scratch_lane = 0};

// An expected route: lane is -1 when no lane is played, and key is empty when no menu key is sent.
// No row expects both, as a control does one thing on a given screen.
struct Case {
  const char* what;
  ControllerKind kind;
  Control control;
  ControlScreen screen;
  int lane;
  std::optional<uint32_t> key;
};

TEST(RouteControlTest, DefaultMapsOnMenusAndOnThePlayScreens) {
  // The same control appears under several screens to show that the screen decides. B gives
  // kEscape in a menu but lane 6 in a song, while Back gives kEscape in both, so a song can still
  // be left. The first axis gives kDown in a menu, lane 0 on the five-key chart and nothing in a
  // song. In the last two rows the indexes would match, since SDL's A button and Button(1) are
  // both index 0, so only the control's kind tells them apart.
  const Case cases[] = {
      {"d-pad up in a menu", kPad, Pad(SDL_CONTROLLER_BUTTON_DPAD_UP), kMenu, -1, kUp},
      {"d-pad left in a menu", kPad, Pad(SDL_CONTROLLER_BUTTON_DPAD_LEFT), kMenu, -1, kLeft},
      {"d-pad right in a menu", kPad, Pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), kMenu, -1, kRight},
      {"d-pad down in a menu", kPad, Pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN), kMenu, -1, kDown},
      {"A in a menu", kPad, Pad(SDL_CONTROLLER_BUTTON_A), kMenu, -1, kEnter},
      {"B in a menu", kPad, Pad(SDL_CONTROLLER_BUTTON_B), kMenu, -1, kEscape},
      {"Start in a menu", kPad, Pad(SDL_CONTROLLER_BUTTON_START), kMenu, -1, kEnter},
      {"Back in a menu", kPad, Pad(SDL_CONTROLLER_BUTTON_BACK), kMenu, -1, kEscape},
      {"X in a menu", kPad, Pad(SDL_CONTROLLER_BUTTON_X), kMenu, -1, std::nullopt},
      {"d-pad left in a song", kPad, Pad(SDL_CONTROLLER_BUTTON_DPAD_LEFT), kSong, 0, std::nullopt},
      {"d-pad up in a song", kPad, Pad(SDL_CONTROLLER_BUTTON_DPAD_UP), kSong, 1, std::nullopt},
      {"d-pad right in a song", kPad, Pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), kSong, 2, std::nullopt},
      {"left shoulder in a song", kPad, Pad(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), kSong, 3, std::nullopt},
      {"X in a song", kPad, Pad(SDL_CONTROLLER_BUTTON_X), kSong, 4, std::nullopt},
      {"Y in a song", kPad, Pad(SDL_CONTROLLER_BUTTON_Y), kSong, 5, std::nullopt},
      {"B in a song: a lane, never Esc", kPad, Pad(SDL_CONTROLLER_BUTTON_B), kSong, 6, std::nullopt},
      {"A in a song: nothing", kPad, Pad(SDL_CONTROLLER_BUTTON_A), kSong, -1, std::nullopt},
      {"d-pad down in a song: nothing", kPad, Pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN), kSong, -1, std::nullopt},
      {"Back in a song leaves it", kPad, Pad(SDL_CONTROLLER_BUTTON_BACK), kSong, -1, kEscape},
      {"a gamepad has no turntable", kPad, {ControlKind::kPadAxisPlus, 0}, kFiveKeyChart, -1, std::nullopt},
      {"button 1 in a menu", kStick, Button(1), kMenu, -1, kEnter},
      {"button 2 in a menu", kStick, Button(2), kMenu, -1, kEscape},
      {"button 3 in a menu", kStick, Button(3), kMenu, -1, std::nullopt},
      {"button 8 in a menu", kStick, Button(8), kMenu, -1, kEnter},
      {"button 9 in a menu", kStick, Button(9), kMenu, -1, kEscape},
      {"hat up in a menu", kStick, {ControlKind::kHatUp, 0}, kMenu, -1, kUp},
      {"hat left in a menu", kStick, {ControlKind::kHatLeft, 0}, kMenu, -1, kLeft},
      {"the second hat in a menu", kStick, {ControlKind::kHatUp, 1}, kMenu, -1, std::nullopt},
      {"turntable one way in a menu", kStick, AxisMinus(1), kMenu, -1, kUp},
      {"turntable the other way in a menu", kStick, AxisPlus(1), kMenu, -1, kDown},
      {"button 1 in a song", kStick, Button(1), kSong, 0, std::nullopt},
      {"button 7 in a song", kStick, Button(7), kSong, 6, std::nullopt},
      {"button 9 in a song leaves it", kStick, Button(9), kSong, -1, kEscape},
      {"turntable on a five-key chart", kStick, AxisPlus(1), kFiveKeyChart, 0, std::nullopt},
      {"turntable turned back on a five-key chart", kStick, AxisMinus(1), kFiveKeyChart, 0, std::nullopt},
      {"turntable on a song: no lane, no key", kStick, AxisPlus(1), kSong, -1, std::nullopt},
      {"the second axis on a five-key chart", kStick, AxisPlus(2), kFiveKeyChart, -1, std::nullopt},
      {"a gamepad's control on a joystick", kStick, Pad(SDL_CONTROLLER_BUTTON_A), kMenu, -1, std::nullopt},
      {"a joystick's control on a gamepad", kPad, Button(1), kSong, -1, std::nullopt},
  };
  for (const Case& c : cases) {
    // Uses the default lanes of the row's own controller kind, so the lane numbers in the table
    // depend on DefaultLaneControls as well as on RouteControl.
    const ControlRoute route = RouteControl(c.kind, DefaultLaneControls(c.kind), c.control, c.screen);
    EXPECT_EQ(route.lane, c.lane) << c.what;
    EXPECT_EQ(route.menu_key, c.key) << c.what;
  }
}

TEST(RouteControlTest, TheLanesGivenPlayAndALaneBoundToTheTurntableWinsOverTheScratch) {
  // Starts from a copy of the defaults, so the lanes not replaced below keep their usual buttons.
  LaneControls lanes = DefaultLaneControls(kStick);
  // Lane 0 moves from button 1 to button 10, which leaves button 1 without a lane.
  lanes[0] = Button(10);
  // Binds one direction of the turntable to lane 3, although the chart's scratch lane is 0.
  lanes[3] = AxisPlus(1);
  EXPECT_EQ(RouteControl(kStick, lanes, Button(10), kFiveKeyChart).lane, 0);
  EXPECT_EQ(RouteControl(kStick, lanes, Button(1), kFiveKeyChart).lane, -1) << "no longer bound";
  // The lanes are matched before the scratch rule. In the other order this would give 0, the
  // scratch lane, instead of 3.
  EXPECT_EQ(RouteControl(kStick, lanes, AxisPlus(1), kFiveKeyChart).lane, 3);
  // Each direction is a control of its own, so AxisMinus(1) matches no lane and falls through to
  // the scratch lane, 0.
  EXPECT_EQ(RouteControl(kStick, lanes, AxisMinus(1), kFiveKeyChart).lane, 0) << "the other way is still the turntable";
}

TEST(RouteControlTest, TheKeyDialogBindsEveryControlButTheCommandsOfItsDevicesKind) {
  // A and d-pad down play no lane by default and act as menu keys, yet they can be bound: being a
  // menu key does not reserve a control.
  EXPECT_TRUE(Bindable(kPad, Pad(SDL_CONTROLLER_BUTTON_A)));
  EXPECT_TRUE(Bindable(kPad, Pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN)));
  EXPECT_TRUE(Bindable(kPad, {ControlKind::kPadAxisPlus, SDL_CONTROLLER_AXIS_TRIGGERLEFT}));
  // Start and Back are reserved, as are buttons 8 and 9 on a joystick. Back and button 9 are what
  // leave a song, so a lane must not take them over.
  EXPECT_FALSE(Bindable(kPad, Pad(SDL_CONTROLLER_BUTTON_START)));
  EXPECT_FALSE(Bindable(kPad, Pad(SDL_CONTROLLER_BUTTON_BACK)));
  // A control of the other kind is refused even where the same control can be bound on its own
  // device, as Button(1) is on a joystick just below.
  EXPECT_FALSE(Bindable(kPad, Button(1)));
  EXPECT_TRUE(Bindable(kStick, Button(1)));
  EXPECT_TRUE(Bindable(kStick, AxisMinus(1)));
  EXPECT_TRUE(Bindable(kStick, {ControlKind::kHatRight, 0}));
  EXPECT_FALSE(Bindable(kStick, Button(8)));
  EXPECT_FALSE(Bindable(kStick, Button(9)));
  // The empty control stands for nothing pressed or bound, so the dialog must not accept it as a
  // choice.
  EXPECT_FALSE(Bindable(kStick, {}));
}

}  // namespace
}  // namespace tam::platform
