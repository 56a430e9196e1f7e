// The lanes the player binds on each game controller, as the settings keep them by device name.
#include "settings/controller_lanes.h"

#include <gtest/gtest.h>

#include <SDL2/SDL_gamecontroller.h>

namespace tam {
namespace {

using platform::Control;
using platform::ControlKind;
using platform::ControllerKind;
using platform::LaneControls;

constexpr Control Pad(SDL_GameControllerButton b) { return {ControlKind::kPadButton, static_cast<uint8_t>(b)}; }
// Takes the button number counted from one and stores it counted from zero, so Button(12) holds
// 11. A number of 0 would wrap to 255 in the uint8_t.
constexpr Control Button(int number) { return {ControlKind::kButton, static_cast<uint8_t>(number - 1)}; }

platform::ControllerInfo Device(const std::string& name, ControllerKind kind) {
  platform::ControllerInfo info;
  info.name = name;
  info.kind = kind;
  return info;
}

// Checks the text form in both directions: the exact string first, then parsing it back to an
// equal device and equal lanes.
TEST(ControllerLanesTest, ADevicesLanesAreWrittenAsItsNameAndSevenControlsAndReadBack) {
  const ControllerLanes pad{"Xbox 360 Controller", platform::DefaultLaneControls(ControllerKind::kGamepad)};
  EXPECT_EQ(FormatControllerLanes(pad), "Xbox 360 Controller=dpleft dpup dpright leftshoulder x y b");
  LaneControls stick_lanes = platform::DefaultLaneControls(ControllerKind::kJoystick);
  // Axes are stored from zero but written from one, so axis 0 in the minus direction appears as
  // "-a1".
  stick_lanes[0] = {ControlKind::kAxisMinus, 0};
  // A default-constructed control is an unbound lane. It is written as a lone "-", which keeps
  // seven controls in the text.
  stick_lanes[6] = {};
  // The name itself holds " = ", so reading it back works only if the text is split at the last
  // equals sign.
  const ControllerLanes stick{"Keys = Turntable", stick_lanes};
  EXPECT_EQ(FormatControllerLanes(stick), "Keys = Turntable=-a1 b2 b3 b4 b5 b6 -");
  for (const ControllerLanes& lanes : {pad, stick}) {
    const auto read = ParseControllerLanes(FormatControllerLanes(lanes));
    ASSERT_TRUE(read) << FormatControllerLanes(lanes);
    EXPECT_EQ(read->device, lanes.device);
    EXPECT_EQ(read->lanes, lanes.lanes);
  }
}

TEST(ControllerLanesTest, TextsThatAreNoDevicesLanesAreRefused) {
  // In order: empty text, no equals sign, no name, six controls, eight, a doubled space, a
  // trailing space, an unknown word, a joystick button among gamepad ones, and no lane bound at
  // all.
  for (const char* text : {"", "Pad", "=a b x y dpup dpdown start", "Pad=a b x y dpup dpdown",
                           "Pad=a b x y dpup dpdown start back", "Pad=a b x y dpup dpdown  start",
                           "Pad=a b x y dpup dpdown start ", "Pad=a b x y dpup dpdown sideways",
                           "Pad=a b x y dpup dpdown b7", "Pad=- - - - - - -"})
    EXPECT_FALSE(ParseControllerLanes(text)) << '"' << text << '"';
  // A name that the settings would keep empty (it ends at its first NUL).
  using namespace std::string_literals;
  // The s suffix keeps the bytes after the NUL; a plain literal would end there and test a
  // different text.
  EXPECT_FALSE(ParseControllerLanes("\0Pad=a b x y dpup dpdown start"s));
  ASSERT_TRUE(ParseControllerLanes("Pad\0=a b x y dpup dpdown start"s));
  EXPECT_EQ(ParseControllerLanes("Pad\0=a b x y dpup dpdown start"s)->device, "Pad");
}

TEST(ControllerLanesTest, ADeviceWithoutItsOwnLanesPlaysTheDefaultMapOfItsKind) {
  Settings settings;
  LaneControls own = platform::DefaultLaneControls(ControllerKind::kGamepad);
  own[0] = Pad(SDL_CONTROLLER_BUTTON_A);
  StoreControllerLanes(settings, "Test Pad", own);
  EXPECT_EQ(ControllerLanesFor(settings, Device("Test Pad", ControllerKind::kGamepad)), own);
  EXPECT_EQ(ControllerLanesFor(settings, Device("Other Pad", ControllerKind::kGamepad)),
            platform::DefaultLaneControls(ControllerKind::kGamepad));
  // The name matches the stored entry, but its controls are gamepad buttons, so the lookup has to
  // weigh the kind as well.
  EXPECT_EQ(ControllerLanesFor(settings, Device("Test Pad", ControllerKind::kJoystick)),
            platform::DefaultLaneControls(ControllerKind::kJoystick))
      << "a gamepad's lanes do not fit a joystick of the same name";
}

TEST(ControllerLanesTest, LongNamesAreKeptCutAndStillFindTheirDevice) {
  Settings settings;
  const std::string name = std::string(60, 'x') + "\xED\x95\x9C\xEA\xB8\x80 Controller";  // Hangul across byte 64
  LaneControls own = platform::DefaultLaneControls(ControllerKind::kJoystick);
  own[2] = Button(12);
  StoreControllerLanes(settings, name, own);
  ASSERT_EQ(settings.controller_lanes.size(), 1u);
  // The 60 letters and the first three-byte syllable make 63 bytes. The second syllable would run
  // to byte 66, so it is dropped whole rather than split.
  EXPECT_EQ(settings.controller_lanes[0].device, std::string(60, 'x') + "\xED\x95\x9C") << "cut at a character's edge";
  // The lookup gets the full name, so it must allow for the cut made when storing.
  EXPECT_EQ(ControllerLanesFor(settings, Device(name, ControllerKind::kJoystick)), own);
  const auto read = ParseControllerLanes(FormatControllerLanes(settings.controller_lanes[0]));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->device, settings.controller_lanes[0].device);
}

TEST(ControllerLanesTest, BindingAgainMovesADeviceLastAndTheOneBoundLongestAgoIsForgottenBeyondSixteen) {
  Settings settings;
  const LaneControls lanes = platform::DefaultLaneControls(ControllerKind::kJoystick);
  for (size_t i = 0; i < kStoredControllersMax; ++i) StoreControllerLanes(settings, "Stick " + std::to_string(i), lanes);
  // Binding a stored device again moves its entry to the back without adding one: the order
  // becomes 1, 2, ... 15, 0.
  StoreControllerLanes(settings, "Stick 0", lanes);
  ASSERT_EQ(settings.controller_lanes.size(), kStoredControllersMax);
  EXPECT_EQ(settings.controller_lanes.front().device, "Stick 1");
  EXPECT_EQ(settings.controller_lanes.back().device, "Stick 0");
  // The list is full, so the new name pushes out the front entry, "Stick 1". "Stick 0" survives
  // because it was bound again.
  StoreControllerLanes(settings, "Stick new", lanes);
  ASSERT_EQ(settings.controller_lanes.size(), kStoredControllersMax);
  EXPECT_EQ(settings.controller_lanes.front().device, "Stick 2");
  EXPECT_EQ(settings.controller_lanes.back().device, "Stick new");
}

}  // namespace
}  // namespace tam
