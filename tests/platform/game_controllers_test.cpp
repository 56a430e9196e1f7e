// The connected game controllers and joysticks, read from SDL's events: SDL's virtual devices
// plugged in, played and unplugged by the test.
#include "platform/game_controllers.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/virtual_controller.h"

namespace tam::platform {
namespace {

constexpr Control kPadA{ControlKind::kPadButton, SDL_CONTROLLER_BUTTON_A};
constexpr Control kPadLeft{ControlKind::kPadButton, SDL_CONTROLLER_BUTTON_DPAD_LEFT};
// Indexes here count from 0 while the text form counts from 1, so button index 2 is read back as
// "b3" and axis 0 as "a1".
constexpr Control kButton3{ControlKind::kButton, 2};
constexpr Control kAxisPlus{ControlKind::kAxisPlus, 0};
constexpr Control kAxisMinus{ControlKind::kAxisMinus, 0};

// "down b3" and the like, for comparing what happened.
std::string Written(const ControlEvent& e) { return (e.down ? "down " : "up ") + ControlText(e.control); }

// Holds one reader and up to two virtual devices. A test changes a device's state, then calls Read
// or ReadSorted to compare the text of the events that follow; what the reader remembers as held
// carries over from one read to the next.
class GameControllersTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(StartGameControllers()) << SDL_GetError(); }
  void TearDown() override {
    // The virtual devices live inside SDL, so they are let go while it is still running.
    pad_.reset();
    stick_.reset();
    SDL_Quit();
  }
  // Everything SDL reports now, read by the devices, in SDL's order.
  std::vector<std::string> Read() {
    SDL_PumpEvents();
    std::vector<ControlEvent> events;
    SDL_Event e;
    while (SDL_PollEvent(&e)) controllers_.Handle(e, events);
    // One SDL event may add no control event, or several, so the results are gathered first and
    // turned into text afterwards.
    std::vector<std::string> out;
    for (const ControlEvent& event : events) out.push_back(Written(event));
    return out;
  }
  // The same, in alphabetical order (SDL reads the devices, and a device's axes and buttons, in
  // an order of its own).
  std::vector<std::string> ReadSorted() {
    std::vector<std::string> out = Read();
    std::sort(out.begin(), out.end());
    return out;
  }
  // The gamepad is plugged in first, which puts it first in Devices(). The closing Read hands the
  // plug-in events to the reader, which opens the devices, and drops the output so that a test
  // starts with an empty queue.
  void AttachBoth() {
    pad_ = VirtualController::AttachGamepad("Test Pad");
    stick_ = VirtualController::AttachJoystick("Seven Keys", 9, 1, 1);
    ASSERT_TRUE(pad_ && stick_) << SDL_GetError();
    Read();
  }
  using Events = std::vector<std::string>;

  GameControllers controllers_;
  std::unique_ptr<VirtualController> pad_;
  std::unique_ptr<VirtualController> stick_;
};

TEST_F(GameControllersTest, DevicesPluggedInAreOpenedByKindAndName) {
  EXPECT_TRUE(controllers_.Devices().empty());
  AttachBoth();
  const std::vector<ControllerInfo> devices = controllers_.Devices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].name, "Test Pad");
  EXPECT_EQ(devices[0].kind, ControllerKind::kGamepad);
  EXPECT_EQ(devices[1].name, "Seven Keys");
  EXPECT_EQ(devices[1].kind, ControllerKind::kJoystick);
  EXPECT_NE(devices[0].id, devices[1].id);
  ASSERT_NE(controllers_.Find(devices[1].id), nullptr);
  EXPECT_EQ(controllers_.Find(devices[1].id)->name, "Seven Keys");
  EXPECT_EQ(controllers_.Find(-1), nullptr);
}

TEST_F(GameControllersTest, AGamepadsButtonComesOnceThroughItsLayoutAndAJoysticksByNumber) {
  AttachBoth();
  pad_->Set(kPadA, true);
  stick_->Set(kButton3, true);
  EXPECT_EQ(ReadSorted(), (Events{"down a", "down b3"})) << "a gamepad's button is not read again as a joystick's";
  EXPECT_TRUE(Read().empty()) << "held";
  pad_->Set(kPadA, false);
  pad_->Set(kPadLeft, true);
  EXPECT_EQ(ReadSorted(), (Events{"down dpleft", "up a"}));
  stick_->Set(kButton3, false);
  EXPECT_EQ(Read(), (Events{"up b3"}));
}

TEST_F(GameControllersTest, AnAxisIsDownBeyondHalfItsTravelEitherWayAndUpWithinAQuarter) {
  AttachBoth();
  struct Step {
    int16_t value;
    Events expected;
  };
  // The steps build on one another. Half of 32767 is about 16384, so 16000 does nothing and 16500
  // presses; a quarter is about 8192, so 9000 still holds and 8000 releases. The gap between the
  // two limits keeps an axis resting near one of them from flickering.
  const Step steps[] = {
      {16000, {}},
      {16500, {"down +a1"}},
      {9000, {}},              // still beyond a quarter
      {32767, {}},
      {8000, {"up +a1"}},
      {-20000, {"down -a1"}},
      {32767, {"up -a1", "down +a1"}},  // turned from one end to the other in one read
      {0, {"up +a1"}},
  };
  for (const Step& step : steps) {
    stick_->SetAxis(0, step.value);
    EXPECT_EQ(Read(), step.expected) << "axis at " << step.value;
  }
}

TEST_F(GameControllersTest, AHatPressesEachOfItsDirections) {
  AttachBoth();
  stick_->Set({ControlKind::kHatUp, 0}, true);
  stick_->Set({ControlKind::kHatRight, 0}, true);
  EXPECT_EQ(Read(), (Events{"down h1up", "down h1right"}));
  // Letting go of up leaves right held, so a move from a diagonal to one side reports only the
  // direction that ended.
  stick_->Set({ControlKind::kHatUp, 0}, false);
  EXPECT_EQ(Read(), (Events{"up h1up"}));
}

TEST_F(GameControllersTest, ADeviceUnpluggedLetsGoOfWhatItHeldAndIsForgotten) {
  AttachBoth();
  stick_->Set(kButton3, true);
  stick_->Set(kAxisMinus, true);
  pad_->Set(kPadA, true);
  EXPECT_EQ(ReadSorted(), (Events{"down -a1", "down a", "down b3"}));
  // Nothing was released before the unplugging, so both "up" events come from what the reader
  // remembers of that device.
  stick_->Detach();
  EXPECT_EQ(ReadSorted(), (Events{"up -a1", "up b3"}));
  ASSERT_EQ(controllers_.Devices().size(), 1u);
  EXPECT_EQ(controllers_.Devices()[0].name, "Test Pad");
  pad_->Set(kPadA, false);
  EXPECT_EQ(Read(), (Events{"up a"})) << "the other device plays on";
}

TEST_F(GameControllersTest, InTheBackgroundPressesAreIgnoredAndWhatWasHeldCanStillGoUp) {
  AttachBoth();
  stick_->Set(kButton3, true);
  EXPECT_EQ(Read(), (Events{"down b3"}));
  controllers_.AcceptPresses(false);
  stick_->Set(kAxisPlus, true);
  pad_->Set(kPadA, true);
  EXPECT_TRUE(Read().empty());
  stick_->Set(kButton3, false);
  EXPECT_EQ(Read(), (Events{"up b3"}));
  pad_->Set(kPadA, false);
  EXPECT_TRUE(Read().empty()) << "a press never seen has no release";
  // The axis has been pushed since the background, yet accepting presses again does not report it:
  // the next read gives only the button pressed afresh.
  controllers_.AcceptPresses(true);
  pad_->Set(kPadA, true);
  EXPECT_EQ(Read(), (Events{"down a"}));
  std::vector<ControlEvent> released;
  // Only "a" is still held as far as the reader knows: b3 has gone up already and the axis press
  // was ignored. The real release that follows therefore finds nothing to report.
  controllers_.ReleaseAll(released);
  ASSERT_EQ(released.size(), 1u);
  EXPECT_EQ(Written(released[0]), "up a");
  pad_->Set(kPadA, false);
  EXPECT_TRUE(Read().empty()) << "released already";
}

}  // namespace
}  // namespace tam::platform
