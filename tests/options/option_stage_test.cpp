/*
 * Drives the option screen and its dialogs inside a headless App and checks what they leave in the
 * settings, the sound engine and the drawn frame. Input sent to the stage reaches the open dialog,
 * and the stage drops that dialog when it closes; input sent straight to a dialog shows its own
 * reaction. Speed and volume take effect while their dialog is open and have to be put back on
 * Cancel, whereas lanes, port and ranking server wait for OK. Controller tests plug in virtual
 * devices and run whole frames, because those presses arrive through the app's loop.
 */
#include "options/option_stage.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "options/dialog_captions.h"
#include "options/rank_host_dialog.h"
#include "play/lane_keys.h"
#include "platform/png_file.h"
#include "platform/virtual_controller.h"
#include "settings/controller_lanes.h"
#include "res/temp_directory.h"
#include "shell/app.h"
#include "song/tam_music.h"
#include "sound/ear_ds.h"
#include "sound/performance_ports.h"
#include "support/headless_app.h"
#include "support/screen_names.h"

namespace tam {
namespace {

using namespace dialog_key;

// Makes a mouse event at a screen position. It is a press unless another kind is given, so tests
// of hovering pass kMouseMove.
platform::InputEvent At(int x, int y, platform::EventKind kind = platform::EventKind::kMouseDown) {
  platform::InputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  return e;
}

// A port list made in the test: `usable` says which ports can be opened.
class FakePorts : public MidiPortChoice {
 public:
  // Both lists need the same length, since Select looks up `usable` with an index into `names`.
  explicit FakePorts(std::vector<std::string> names, std::vector<bool> usable)
      : names_(std::move(names)), usable_(std::move(usable)) {}
  int Count() const override { return static_cast<int>(names_.size()); }
  std::string Description(int index) const override { return names_[static_cast<size_t>(index)]; }
  int Current() const override { return current_; }
  // The attempt is counted before the port is tried, so a refused port raises selections_ and
  // leaves current_ as it was. Tests use the two together to tell a refusal from no attempt at
  // all.
  bool Select(int index) override {
    ++selections_;
    if (!usable_[static_cast<size_t>(index)]) return false;
    current_ = index;
    return true;
  }
  int current_ = 0;
  int selections_ = 0;

 private:
  std::vector<std::string> names_;
  std::vector<bool> usable_;
};

// Gives each test a fresh app already standing on the option screen, entered without a fade.
// stage_ only borrows the stage that the app owns, so it is good for as long as headless_ lives.
class OptionStageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App& app = headless_.app();
    app.ChangeStage(STAGE_OPTION, Fade::kNo);
    stage_ = static_cast<OptionStage*>(app.stages[STAGE_OPTION].get());
    ASSERT_EQ(app.current_stage, stage_);
  }
  App& app() { return headless_.app(); }
  // Walks the cursor to the item with the arrow keys, from either side, and opens its dialog with
  // Enter. Call it with no dialog open: otherwise the keys go to that dialog and the cursor does
  // not move. Reopening an item gives the same dialog object, so a reference from an earlier call
  // can still be used.
  VDLg& OpenDialog(int item) {
    while (stage_->Selected() > item) stage_->OnKeyDown(kUp);
    while (stage_->Selected() < item) stage_->OnKeyDown(kDown);
    stage_->OnKeyDown(kEnter);
    EXPECT_EQ(stage_->ActiveDialog(), &stage_->Dialog(item));
    return stage_->Dialog(item);
  }
  // Writes the frame to $TAMBALA_SHOT_DIR/<name>.png when that variable is set (for looking).
  void Shot(const char* name) {
    // The frame is drawn whether or not the variable is set, so a test that calls Shot exercises
    // the drawing code in every run.
    stage_->Draw();
    if (const char* dir = std::getenv("TAMBALA_SHOT_DIR"))
      platform::WritePngFile(std::string(dir) + "/" + name + ".png", app().display->Snapshot());
  }
  testing_support::HeadlessApp headless_;
  OptionStage* stage_ = nullptr;
};

// The speed number runs backwards: a smaller one is faster. Left and the slower button add one,
// Right and the faster button take one away, so from 7 a step faster gives 6 and a step slower
// gives 8. At 3 a step faster, and at 12 a step slower, change nothing.
TEST_F(OptionStageTest, SpeedStopsAtThreeAndTwelveByKeysAndButtons) {
  auto& dialog = static_cast<VDLgSpeed&>(OpenDialog(OptionStage::kSpeed));
  const platform::Rect slower = VDLgSpeed::kButtons[VDLgSpeed::kSlower];
  const platform::Rect faster = VDLgSpeed::kButtons[VDLgSpeed::kFaster];
  const struct {
    int from;
    bool key;  // by key (Left/Right) or by the arrow buttons
    bool slower;
    int expected;
  } cases[] = {
      {3, true, false, 3}, {3, false, false, 3}, {12, true, true, 12}, {12, false, true, 12},
      {3, true, true, 4},  {12, false, false, 11}, {7, true, false, 6}, {7, false, true, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << (c.key ? " key" : " button") << (c.slower ? " slower" : " faster"));
    app().music->SetSpeed(c.from);
    // The speed is changed from outside while the dialog is already open, so the dialog is
    // prepared again for each row before it gets its key or click.
    dialog.Prepare();
    if (c.key) EXPECT_FALSE(dialog.OnKeyDown(c.slower ? kLeft : kRight));
    else EXPECT_FALSE(dialog.OnMouseDown(c.slower ? At(slower.left + 3, slower.top + 3) : At(faster.left + 3, faster.top + 3)));
    EXPECT_EQ(app().settings.speed, c.expected);
    EXPECT_EQ(dialog.Edge(), VDLgSpeed::GaugeEdge(c.expected));
  }
  // The fastest speed puts the gauge's edge at its right end.
  EXPECT_EQ(VDLgSpeed::GaugeEdge(3), VDLgSpeed::kGauge.right);
}

TEST_F(OptionStageTest, SpeedGaugeLeftPartChangesNothingAndItsRightEndIsThree) {
  auto& dialog = static_cast<VDLgSpeed&>(OpenDialog(OptionStage::kSpeed));
  app().music->SetSpeed(8);
  const int y = VDLgSpeed::kGauge.top + 5;
  // SpeedAt falls from left to right. The loop clicks the columns at the left where it gives more
  // than 12, and each click must leave the speed at 8 rather than limit it to 12.
  for (int x = VDLgSpeed::kGauge.left; VDLgSpeed::SpeedAt(x) > 12; ++x) {
    dialog.OnMouseDown(At(x, y));
    ASSERT_EQ(app().settings.speed, 8) << x;
  }
  // A rectangle's right edge is outside it, so the last column that can be clicked is right - 1.
  dialog.OnMouseDown(At(VDLgSpeed::kGauge.right - 1, y));
  EXPECT_EQ(app().settings.speed, 3);
  EXPECT_EQ(dialog.Edge(), VDLgSpeed::kGauge.right);
  // Sixty pixels in from the left the click counts again and gives 12, the slowest speed.
  dialog.OnMouseDown(At(VDLgSpeed::kGauge.left + 60, y));
  EXPECT_EQ(app().settings.speed, 12);
}

TEST_F(OptionStageTest, VolumeGaugeGivesMultiplesOfFiveAndIsHeardAtOnce) {
  auto& dialog = OpenDialog(OptionStage::kVolume);
  const int y = VDLgVolume::kGauge.top + 5;
  // Each column of the gauge is tried, so no pixel can give a volume between two steps or outside
  // 0 to 100. The asserts stop at the first bad column instead of reporting the rest one by one.
  for (int x = VDLgVolume::kGauge.left; x < VDLgVolume::kGauge.right; ++x) {
    const int v = VDLgVolume::VolumeAt(x);
    ASSERT_EQ(v % 5, 0) << x;
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 100);
  }
  // The last column has to reach the full 100, or the loudest setting could not be picked with the
  // mouse.
  EXPECT_EQ(VDLgVolume::VolumeAt(VDLgVolume::kGauge.right - 1), 100);
  dialog.OnMouseDown(At(VDLgVolume::kGauge.left + 108, y));  // the middle
  EXPECT_EQ(app().sound->MasterVolume(), 50);
  EXPECT_EQ(app().sound->Volume(), 50);  // applied: the copy the sounds use follows at once
}

// Both dialogs change the live value at each key, so leaving without OK must bring back the value
// from when the dialog was opened. The body runs once for the Cancel buttons and once for Esc.
TEST_F(OptionStageTest, CancelAndEscapePutSpeedAndVolumeBack) {
  for (bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Esc" : "Cancel");
    app().music->SetSpeed(9);
    auto& speed = OpenDialog(OptionStage::kSpeed);
    // Each Right makes the speed number one smaller, so two of them take 9 to 7, and the setting
    // follows before anything is confirmed.
    speed.OnKeyDown(kRight);
    speed.OnKeyDown(kRight);
    EXPECT_EQ(app().settings.speed, 7);
    const platform::Rect cancel = VDLgSpeed::kButtons[VDLgSpeed::kCancel];
    // The closing input goes through the stage, not straight to the dialog, because it is the
    // stage that lets go of the active dialog.
    if (escape) stage_->OnKeyDown(kEscape);
    else stage_->OnMouseDown(At(cancel.left + 5, cancel.top + 5));
    EXPECT_EQ(stage_->ActiveDialog(), nullptr);
    EXPECT_EQ(app().settings.speed, 9);

    auto& volume = OpenDialog(OptionStage::kVolume);
    // The starting volume is read instead of assumed. Two presses of Left then take off 5 each,
    // and closing has to restore both the master volume and the copy the sounds use.
    const int before = app().sound->MasterVolume();
    volume.OnKeyDown(kLeft);
    volume.OnKeyDown(kLeft);
    EXPECT_EQ(app().sound->MasterVolume(), before - 10);
    const platform::Rect vcancel = VDLgVolume::kButtons[VDLgVolume::kCancel];
    if (escape) stage_->OnKeyDown(kEscape);
    else stage_->OnMouseDown(At(vcancel.left + 5, vcancel.top + 5));
    EXPECT_EQ(stage_->ActiveDialog(), nullptr);
    EXPECT_EQ(app().sound->MasterVolume(), before);
    EXPECT_EQ(app().sound->Volume(), before);
  }
}

TEST_F(OptionStageTest, TheSpeedAndVolumeDialogsNameTheItemTheyCover) {
  const struct {
    int item;
    const char* picture;
    dialog_caption::Caption caption;
    platform::Rect gauge;
  } cases[] = {{OptionStage::kSpeed, "option_speed.bmp", dialog_caption::kSpeed, VDLgSpeed::kGauge},
               {OptionStage::kVolume, "option_volume.bmp", dialog_caption::kVolume, VDLgVolume::kGauge}};
  for (const auto& c : cases) {
    VDLg& dialog = OpenDialog(c.item);
    const platform::Rect item = OptionStage::kItems[static_cast<size_t>(c.item)];
    // Either the item lies wholly inside the dialog or the two share some rows. This is the reason
    // a caption is needed: the item's own lettering is hidden.
    ASSERT_TRUE(testing_support::Inside(item, dialog.Rect()) ||
                (item.top < dialog.Rect().bottom && item.bottom > dialog.Rect().top))
        << "the dialog covers its item";
    stage_->Draw();
    const platform::Bitmap page = app().display->Snapshot();
    // What the frame shows beyond the dialog's own picture and its gauge is the caption, on its
    // plate.
    const platform::Bitmap picture = app().LoadPackBitmap(c.picture);
    // Painting the dialog's picture back over a copy of the frame gives the frame as it would look
    // without the caption. The gauge's pixels are left as drawn, because its bar depends on the
    // setting and would otherwise count as a change.
    platform::Bitmap alone = page;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        if (!c.gauge.Contains(dialog.Rect().left + x, dialog.Rect().top + y))
          alone.Row(dialog.Rect().top + y)[dialog.Rect().left + x] = picture.At(x, y);
    const testing_support::PageChange written = testing_support::ChangedPixels(alone, page, dialog.Rect());
    // More than 20 changed pixels are asked for, so a few stray ones do not pass as lettering. The
    // bounds are then held against the plate, which shows that no letter runs past it.
    EXPECT_GT(written.count, 20) << c.caption.text;
    EXPECT_TRUE(testing_support::Inside(written.bounds, c.caption.plate))
        << c.caption.text << " drawn from x " << written.bounds.left << " to " << written.bounds.right << ", y "
        << written.bounds.top << " to " << written.bounds.bottom;
    EXPECT_TRUE(dialog.CaptionShown().whole);
    EXPECT_EQ(dialog.CaptionShown().text, c.caption.text);
    // The dialog has to be closed before the next round, since OpenDialog moves the cursor with
    // keys that an open dialog would take.
    stage_->OnKeyDown(kEscape);
  }
}

TEST_F(OptionStageTest, KeyCaptureSkipsTheKeysItMustNeverTake) {
  // The refused codes include Enter (13), Esc (27) and the arrows (37 to 40), which the dialog
  // needs for closing and for moving the focus. The accepted codes 36 and 41 lie on either side of
  // the arrows, and 3 lies between the refused 2 and 4, so a range that is too wide shows up.
  for (int code : {1, 2, 4, 13, 21, 23, 25, 27, 37, 38, 39, 40}) EXPECT_FALSE(VDLgKey::Capturable(code)) << code;
  for (int code : {3, 8, 16, 17, 18, 32, 36, 41, 65, 186, 254}) EXPECT_TRUE(VDLgKey::Capturable(code)) << code;
}

// What is bound is the key found held in app().keys when the message comes, not a code taken from
// the message. The rows build on one another: each starts with the focus the row before it left,
// so their order matters. After the fourth row the focus is on box 4, Left takes it back to 3, and
// Down takes it on to 4 again with box 3 still holding Q.
TEST_F(OptionStageTest, HeldKeysAreCapturedForTheFocusedBoxAndTheFocusMovesOn) {
  auto& dialog = static_cast<VDLgKey&>(OpenDialog(OptionStage::kKeys));
  const struct {
    int held;              // virtual-key code held while the message comes, -1 none
    uint32_t message;
    int box;               // the box whose key is checked
    uint32_t expected;     // its key in the working copy afterwards
    int focus_after;
  } cases[] = {
      {0x10, 0x2A00, 0, 0x10, 1},  // Shift
      {0x11, 0x1D00, 1, 0x11, 2},  // Ctrl
      {0x12, 0x3800, 2, 0x12, 3},  // Alt
      {0x51, 0x1071, 3, 0x51, 4},  // Q
      {37, 0x4B00, 4, kDefaultLaneKeys[4], 3},  // Left alone: only the focus moves back
      {40, 0x5000, 3, 0x51, 4},    // Down alone: nothing captured, the focus moves on
      {27, 0x011B, 4, kDefaultLaneKeys[4], 4},  // Esc is not captured
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "held " << c.held);
    // The key must be down before the message and is let go right after it, so the next row finds
    // only its own key held.
    if (c.held >= 0) app().keys.Set(c.held, true);
    const bool closed = dialog.OnKeyDown(c.message);
    if (c.held >= 0) app().keys.Set(c.held, false);
    EXPECT_EQ(dialog.WorkingCopy()[static_cast<size_t>(c.box)], c.expected);
    if (c.message == kEscape) {
      EXPECT_TRUE(closed);
      EXPECT_EQ(app().settings.lane_keys, kDefaultLaneKeys);  // the copy is dropped
    } else {
      EXPECT_FALSE(closed);
      EXPECT_EQ(dialog.Focus(), c.focus_after);
    }
  }
  // Left from the first box goes to the last; any key from the last goes to the first.
  dialog.Prepare();
  // Preparing the dialog again put the focus back on box 0, so Left wraps round to box 6, the last
  // one.
  dialog.OnKeyDown(kLeft);
  EXPECT_EQ(dialog.Focus(), 6);
  // No key is held here, so this shows that the focus moves on, from box 6 round to 0, even when
  // there is nothing to capture.
  dialog.OnKeyDown(0x1071);
  EXPECT_EQ(dialog.Focus(), 0);
}

TEST_F(OptionStageTest, KeyDialogOkStoresCancelDropsDefaultRestores) {
  auto& dialog = static_cast<VDLgKey&>(OpenDialog(OptionStage::kKeys));
  // Sends the same message for each key. The code marked as held decides what is bound, so
  // press('W') binds W although the message is the one used for Q.
  auto press = [&](int code) {
    app().keys.Set(code, true);
    stage_->OnKeyDown(0x1071);
    app().keys.Set(code, false);
  };
  press('Q');
  const platform::Rect cancel = VDLgKey::kButtons[VDLgKey::kCancel];
  stage_->OnMouseDown(At(cancel.left + 4, cancel.top + 4));
  EXPECT_EQ(stage_->ActiveDialog(), nullptr);
  EXPECT_EQ(app().settings.lane_keys, kDefaultLaneKeys);

  OpenDialog(OptionStage::kKeys);
  // The focus starts at box 0 and moves on after a capture, so Q goes to the first lane and W to
  // the second.
  press('Q');
  press('W');
  stage_->OnKeyDown(kEnter);
  EXPECT_EQ(stage_->ActiveDialog(), nullptr);
  EXPECT_EQ(app().settings.lane_keys[0], uint32_t{'Q'});
  EXPECT_EQ(app().settings.lane_keys[1], uint32_t{'W'});

  OpenDialog(OptionStage::kKeys);
  // A reopened dialog starts from the stored keys, not from the defaults or from what an earlier
  // Cancel dropped.
  EXPECT_EQ(dialog.WorkingCopy()[0], uint32_t{'Q'});
  const platform::Rect box6 = VDLgKey::Box(6);
  stage_->OnMouseDown(At(box6.left + 2, box6.top + 2));
  EXPECT_EQ(dialog.Focus(), 6);
  const platform::Rect def = VDLgKey::kButtons[VDLgKey::kDefault];
  stage_->OnMouseDown(At(def.left + 4, def.top + 4));
  EXPECT_EQ(stage_->ActiveDialog(), &dialog);  // Default keeps the dialog open
  // Default refills only the working copy. The settings still hold Q until OK is pressed, so a
  // Default can itself be cancelled.
  EXPECT_EQ(dialog.WorkingCopy(), kDefaultLaneKeys);
  EXPECT_EQ(app().settings.lane_keys[0], uint32_t{'Q'});
  const platform::Rect ok = VDLgKey::kButtons[VDLgKey::kOk];
  stage_->OnMouseDown(At(ok.left + 4, ok.top + 4));
  EXPECT_EQ(app().settings.lane_keys, kDefaultLaneKeys);
}

// A controller's control, pressed and let go on a device the test plugged in, a frame each.
void Tap(testing_support::HeadlessApp& headless, platform::VirtualController& device, platform::Control control) {
  // Press and release each get a frame of their own. If both fell within one frame, the app could
  // miss the press altogether.
  device.Set(control, true);
  headless.Iterate();
  device.Set(control, false);
  headless.Iterate();
}

constexpr platform::Control PadButton(SDL_GameControllerButton b) {
  return {platform::ControlKind::kPadButton, static_cast<uint8_t>(b)};
}

// Opens the dialog three times with one gamepad: to bind and keep, to bind and drop, and to go
// back to the defaults. While it is open, buttons that act as menu keys elsewhere are taken for
// lanes, but Start and Back keep their menu meaning so that the dialog can still be closed from
// the pad.
TEST_F(OptionStageTest, TheKeyDialogBindsAGamepadsButtonsForTheFocusedBoxesAndStartKeepsThem) {
  auto pad = platform::VirtualController::AttachGamepad("Test Pad");
  ASSERT_TRUE(pad) << SDL_GetError();
  for (int i = 0; i < 20; ++i) headless_.Iterate();  // the device opened, the fade-in through
  auto& dialog = static_cast<VDLgKey&>(OpenDialog(OptionStage::kKeys));
  EXPECT_EQ(dialog.ShownDevice(), "Test Pad") << "the one connected";
  const platform::LaneControls defaults = platform::DefaultLaneControls(platform::ControllerKind::kGamepad);
  EXPECT_EQ(dialog.ShownControls(), defaults);
  Tap(headless_, *pad, PadButton(SDL_CONTROLLER_BUTTON_A));  // Enter in the menus: a lane's button here
  EXPECT_EQ(stage_->ActiveDialog(), &dialog);
  EXPECT_EQ(dialog.ShownControls()[0], PadButton(SDL_CONTROLLER_BUTTON_A));
  EXPECT_EQ(dialog.Focus(), 1) << "the focus moves on, as after a key";
  Tap(headless_, *pad, PadButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN));  // an arrow in the menus
  EXPECT_EQ(dialog.ShownControls()[1], PadButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN));
  EXPECT_EQ(dialog.Focus(), 2);
  EXPECT_TRUE(app().settings.controller_lanes.empty()) << "nothing kept before OK";
  Shot("options_key_dialog_gamepad_bound");
  Tap(headless_, *pad, PadButton(SDL_CONTROLLER_BUTTON_START));  // never bound: Enter
  EXPECT_EQ(stage_->ActiveDialog(), nullptr);
  // Only the first two lanes were pressed, so the others must be stored with their default
  // controls: a device is kept with its whole map, not just with its changes.
  platform::LaneControls expected = defaults;
  expected[0] = PadButton(SDL_CONTROLLER_BUTTON_A);
  expected[1] = PadButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  // This is an assert because the next lines read entry 0, which is not there if nothing was
  // stored.
  ASSERT_EQ(app().settings.controller_lanes.size(), 1u);
  EXPECT_EQ(app().settings.controller_lanes[0].device, "Test Pad");
  EXPECT_EQ(app().settings.controller_lanes[0].lanes, expected);
  EXPECT_EQ(app().settings.lane_keys, kDefaultLaneKeys) << "the keys as they were";

  // Back drops what was bound since the dialog opened, as Esc does.
  OpenDialog(OptionStage::kKeys);
  EXPECT_EQ(dialog.ShownControls(), expected) << "the device's own lanes";
  Tap(headless_, *pad, PadButton(SDL_CONTROLLER_BUTTON_X));
  Tap(headless_, *pad, PadButton(SDL_CONTROLLER_BUTTON_BACK));
  EXPECT_EQ(stage_->ActiveDialog(), nullptr);
  EXPECT_EQ(app().settings.controller_lanes[0].lanes, expected);

  // Default gives the shown device its default map back.
  OpenDialog(OptionStage::kKeys);
  const platform::Rect def = VDLgKey::kButtons[VDLgKey::kDefault];
  stage_->OnMouseDown(At(def.left + 4, def.top + 4));
  EXPECT_EQ(dialog.ShownControls(), defaults);
  // Default changes the shown map and Enter stores it. The device's entry stays in the list and
  // now holds the default map.
  stage_->OnKeyDown(kEnter);
  EXPECT_EQ(app().settings.controller_lanes[0].lanes, defaults);
}

// The devices share one focus but have a map each. The stick binds box 0, the focus moves on, and
// the pad therefore binds box 1, while box 0 on the pad and box 1 on the stick keep their
// defaults.
TEST_F(OptionStageTest, TheKeyDialogBindsEachDeviceOnItsOwnAndShowsTheOneLastPressed) {
  auto pad = platform::VirtualController::AttachGamepad("Test Pad");
  auto stick = platform::VirtualController::AttachJoystick("Seven Keys", 9, 1, 1);
  ASSERT_TRUE(pad && stick) << SDL_GetError();
  headless_.Iterate();
  auto& dialog = static_cast<VDLgKey&>(OpenDialog(OptionStage::kKeys));
  const platform::Control axis_back{platform::ControlKind::kAxisMinus, 0};
  Tap(headless_, *stick, axis_back);  // the turntable turned back, for do
  EXPECT_EQ(dialog.ShownDevice(), "Seven Keys");
  EXPECT_EQ(dialog.ShownControls()[0], axis_back);
  Tap(headless_, *pad, PadButton(SDL_CONTROLLER_BUTTON_Y));  // the gamepad, for re
  EXPECT_EQ(dialog.ShownDevice(), "Test Pad");
  EXPECT_EQ(dialog.ShownControls()[1], PadButton(SDL_CONTROLLER_BUTTON_Y));
  EXPECT_EQ(dialog.ShownControls()[0], platform::DefaultLaneControls(platform::ControllerKind::kGamepad)[0]);
  // Buttons count from 0 in the code and from 1 in the texts, so index 7 is button 8.
  Tap(headless_, *stick, {platform::ControlKind::kButton, 7});  // button 8: Enter, never bound
  EXPECT_EQ(stage_->ActiveDialog(), nullptr);
  // A name and a kind are enough to look up a device's lanes, so the info is filled in by hand
  // instead of being taken from the open device.
  platform::ControllerInfo seven;
  seven.name = "Seven Keys";
  seven.kind = platform::ControllerKind::kJoystick;
  EXPECT_EQ(ControllerLanesFor(app().settings, seven)[0], axis_back);
  EXPECT_EQ(ControllerLanesFor(app().settings, seven)[1], (platform::Control{platform::ControlKind::kButton, 1}));
  // The stick closed the dialog, yet the pad's map is stored as well: OK keeps the changes of both
  // devices.
  EXPECT_EQ(app().settings.controller_lanes.size(), 2u);

  OpenDialog(OptionStage::kKeys);
  // The last control pressed was the stick's button 8, the one that closed the dialog. It bound
  // nothing but still makes the stick the device shown.
  EXPECT_EQ(dialog.ShownDevice(), "Seven Keys") << "the device whose control went down last";
}

// A device whose name is too long for the help line: its name is cut, the way to keep or drop
// the bindings stays whole, in the face of the line above.
TEST_F(OptionStageTest, TheKeyDialogCutsALongDeviceNameAndKeepsTheWayToKeepOrDropWhole) {
  const std::string long_name = "Seven Key Controller With A Turntable And A Very Long Name Of Its Maker";
  const struct {
    bool gamepad;
    platform::Control press;
    const char* rest;
  } cases[] = {
      {true, PadButton(SDL_CONTROLLER_BUTTON_X), ": Enter or Start keeps them, Esc or Back does not."},
      {false, {platform::ControlKind::kButton, 4}, ": Enter or button 8 keeps them, Esc or 9 does not."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gamepad ? "gamepad" : "joystick");
    auto device = c.gamepad ? platform::VirtualController::AttachGamepad(long_name)
                            : platform::VirtualController::AttachJoystick(long_name, 9, 1, 0);
    ASSERT_TRUE(device) << SDL_GetError();
    // These frames let the app open the new device and, in the first round, finish the fade-in
    // before the dialog is opened.
    for (int i = 0; i < 20; ++i) headless_.Iterate();
    auto& dialog = static_cast<VDLgKey&>(OpenDialog(OptionStage::kKeys));
    Tap(headless_, *device, c.press);
    Shot(c.gamepad ? "options_key_dialog_long_gamepad_name" : "options_key_dialog_long_joystick_name");
    const FittedText& help = dialog.HelpShown();
    // The line is whole and in the face asked for although it holds an ellipsis. The cut is made
    // in the name alone, so the line as a whole still fits and its ending is untouched.
    EXPECT_EQ(help.face, 0u) << help.text;
    EXPECT_TRUE(help.whole) << help.text;
    const std::string rest = c.rest;
    ASSERT_GT(help.text.size(), rest.size());
    EXPECT_EQ(help.text.substr(help.text.size() - rest.size()), rest) << help.text;
    // The name is cut at its end: its first ten characters are still there, and the ellipsis comes
    // later.
    EXPECT_EQ(help.text.substr(0, 10), long_name.substr(0, 10)) << help.text;
    EXPECT_NE(help.text.find(kTextEllipsis), std::string::npos) << help.text;
    stage_->OnKeyDown(kEscape);
    // Unplugging the device and running a frame lets the app drop it, so the next round has only
    // its own controller.
    device.reset();
    headless_.Iterate();
  }
}

TEST_F(OptionStageTest, WithoutAControllerTheKeyDialogShowsAGamepadsDefaultMap) {
  for (int i = 0; i < 20; ++i) headless_.Iterate();  // through the fade-in
  auto& dialog = static_cast<VDLgKey&>(OpenDialog(OptionStage::kKeys));
  EXPECT_EQ(dialog.ShownDevice(), "");
  EXPECT_EQ(dialog.ShownControls(), platform::DefaultLaneControls(platform::ControllerKind::kGamepad));
  Shot("options_key_dialog_no_controller");
  EXPECT_TRUE(dialog.HelpShown().whole);
  EXPECT_EQ(dialog.HelpShown().text, "Enter keeps the keys, Esc leaves them as they were. A gamepad plays as below.");
  // The comparison above would pass with whatever map DefaultLaneControls returned. Spelling out
  // the seven labels, in lane order, pins the map itself.
  std::vector<std::string> labels;
  for (const platform::Control& control : dialog.ShownControls()) labels.push_back(platform::ControlLabel(control));
  EXPECT_EQ(labels, (std::vector<std::string>{"LEFT", "UP", "RIGHT", "LB", "X", "Y", "B"}));
}

TEST_F(OptionStageTest, PortListWrapsAndAPortThatCannotBeOpenedKeepsTheDialogOpen) {
  FakePorts ports({MusicPortList::kBuiltinDescription, "Midi Through: Midi Through Port-0", "USB Keys: MIDI 1"},
                  {true, false, true});
  VDLgPort& dialog = stage_->PortDialog();
  // The list is handed over before the dialog is opened, so that it opens on the fake ports with
  // the current one, row 0, selected.
  dialog.UsePorts(ports);
  OpenDialog(OptionStage::kPort);
  EXPECT_EQ(dialog.Selected(), 0);
  // Up from row 0 wraps to row 2, the last, and Down from there wraps back to row 0.
  dialog.OnKeyDown(kUp);
  EXPECT_EQ(dialog.Selected(), 2);
  dialog.OnKeyDown(kDown);
  EXPECT_EQ(dialog.Selected(), 0);
  dialog.OnKeyDown(kDown);
  EXPECT_EQ(dialog.Selected(), 1);
  stage_->OnKeyDown(kEnter);  // port 1 cannot be opened
  // The port was tried once and refused, so the current port is still 0 and the dialog stays open
  // for another choice.
  EXPECT_EQ(ports.selections_, 1);
  EXPECT_EQ(stage_->ActiveDialog(), &dialog);
  EXPECT_EQ(ports.current_, 0);
  // A click on the third row, then OK.
  stage_->OnMouseDown(At(200, VDLgPort::kTextArea.top + 2 * VDLgPort::kRowHeight + 3));
  // Two row heights and 3 pixels below the top of the list is just inside the third row, which is
  // index 2.
  EXPECT_EQ(dialog.Selected(), 2);
  const platform::Rect ok = VDLgPort::kButtons[VDLgPort::kOk];
  stage_->OnMouseDown(At(ok.left + 5, ok.top + 5));
  EXPECT_EQ(stage_->ActiveDialog(), nullptr);
  EXPECT_EQ(ports.current_, 2);
  // Esc changes nothing.
  OpenDialog(OptionStage::kPort);
  dialog.OnKeyDown(kUp);
  stage_->OnKeyDown(kEscape);
  EXPECT_EQ(ports.current_, 2);
  // The two attempts are the refused port 1 and the accepted port 2. Moving the selection and
  // leaving with Esc adds none.
  EXPECT_EQ(ports.selections_, 2);
}

// Uses the engine's own list instead of a fake one. The ports on a machine vary, so only the
// built-in entry is relied on: it is at index 0 and can be selected.
TEST_F(OptionStageTest, EnginePortListStartsWithTheBuiltInSynthesizer) {
  EnginePortChoice engine(app().sound.get());
  ASSERT_GE(engine.Count(), 1);
  EXPECT_EQ(engine.Description(0), MusicPortList::kBuiltinDescription);
  EXPECT_TRUE(engine.Select(0));
  EXPECT_EQ(engine.Current(), 0);
}

TEST_F(OptionStageTest, LongPortListsScrollToTheSelectedRow) {
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back("Port " + std::to_string(i));
  FakePorts ports(names, std::vector<bool>(12, true));
  VDLgPort& dialog = stage_->PortDialog();
  dialog.UsePorts(ports);
  OpenDialog(OptionStage::kPort);
  dialog.OnKeyDown(kUp);  // wraps to the last row, which must be in view
  EXPECT_EQ(dialog.Selected(), 11);
  // The list scrolls just far enough to make the selected row the last visible one.
  EXPECT_EQ(dialog.FirstRow(), 11 - VDLgPort::kVisibleRows + 1);
  // A click on the top visible row must select FirstRow, not row 0, which shows that clicks are
  // counted from the scrolled position.
  stage_->OnMouseDown(At(200, VDLgPort::kTextArea.top + 3));
  EXPECT_EQ(dialog.Selected(), dialog.FirstRow());
}

TEST_F(OptionStageTest, ItemsByKeysAndMouseAndTheCursorStaysWhenThePointerLeaves) {
  EXPECT_EQ(stage_->Selected(), 0);
  stage_->OnKeyDown(kUp);
  EXPECT_EQ(stage_->Selected(), 0);
  // Six steps lead from the first item to EXIT, the last of seven. The seventh press shows that
  // the cursor stops there and does not wrap.
  for (int i = 0; i < 7; ++i) stage_->OnKeyDown(kDown);
  EXPECT_EQ(stage_->Selected(), OptionStage::kExit);
  // The previous item is still LATENCY, so the press that could not move the cursor did not
  // overwrite it either.
  EXPECT_EQ(stage_->PreviousItem(), OptionStage::kLatency);
  const platform::Rect volume = OptionStage::kItems[OptionStage::kVolume];
  stage_->OnMouseMove(At(volume.left + 1, volume.top + 1, platform::EventKind::kMouseMove));
  EXPECT_EQ(stage_->Selected(), OptionStage::kVolume);
  EXPECT_EQ(stage_->PreviousItem(), OptionStage::kExit);
  stage_->OnMouseMove(At(20, 20, platform::EventKind::kMouseMove));
  EXPECT_EQ(stage_->Selected(), OptionStage::kVolume);
  // Right and bottom edges are outside.
  EXPECT_EQ(OptionStage::HitTest(volume.right, volume.top), -1);
  EXPECT_EQ(OptionStage::HitTest(volume.left, volume.bottom), -1);
  // A click on an item opens its dialog without moving the cursor; a click outside a dialog
  // does nothing.
  const platform::Rect keys = OptionStage::kItems[OptionStage::kKeys];
  EXPECT_EQ(stage_->OnMouseDown(At(keys.left + 1, keys.top + 1)), STAGE_STAY);
  EXPECT_EQ(stage_->ActiveDialog(), &stage_->Dialog(OptionStage::kKeys));
  // The cursor is still on VOLUME, where the pointer last put it, although the click opened the
  // dialog of KEYS.
  EXPECT_EQ(stage_->Selected(), OptionStage::kVolume);
  stage_->OnMouseDown(At(5, 5));
  EXPECT_EQ(stage_->ActiveDialog(), &stage_->Dialog(OptionStage::kKeys));
  stage_->OnKeyDown(kEscape);
  EXPECT_EQ(stage_->ActiveDialog(), nullptr);
  const platform::Rect exit = OptionStage::kItems[OptionStage::kExit];
  // The handlers only return the stage to go to. Nothing acts on that answer here, so the same
  // stage can be tested further after it has asked for the main menu.
  EXPECT_EQ(stage_->OnMouseDown(At(exit.left + 1, exit.top + 1)), STAGE_MAIN_MENU);
  EXPECT_EQ(stage_->OnKeyDown(kEscape), STAGE_MAIN_MENU);
  // LATENCY opens no dialog: it leads to the latency screen, by a click and by Enter.
  const platform::Rect latency = OptionStage::kItems[OptionStage::kLatency];
  EXPECT_EQ(stage_->OnMouseDown(At(latency.left + 1, latency.top + 1)), STAGE_CALIBRATE);
  EXPECT_EQ(stage_->ActiveDialog(), nullptr);
  while (stage_->Selected() < OptionStage::kLatency) stage_->OnKeyDown(kDown);
  EXPECT_EQ(stage_->OnKeyDown(kEnter), STAGE_CALIBRATE);
  EXPECT_EQ(stage_->ActiveDialog(), nullptr);
}

TEST_F(OptionStageTest, TheMainMenuLeadsHereAndTheDialogSoundsAreLoadedFromStartUp) {
  // No dialog has been opened yet in this test, so the sounds cannot have been loaded by opening
  // one.
  EXPECT_TRUE(stage_->SharedDialogSounds().hover.IsLoaded());
  EXPECT_TRUE(stage_->SharedDialogSounds().click.IsLoaded());
  app().ChangeStage(STAGE_MAIN_MENU, Fade::kNo);
  EXPECT_TRUE(stage_->SharedDialogSounds().click.IsLoaded());  // kept when the options are left
  // F5 goes from the main menu to the options. It is pushed as a real key event and needs a frame
  // to be handled, with the release in the next one.
  headless_.PushKey("F5", true);
  headless_.Iterate();
  headless_.PushKey("F5", false);
  headless_.Iterate();
  EXPECT_EQ(app().current_stage, stage_);
}

// Every screen and dialog drawn, for looking at (see Shot); also checks that drawing works with
// every item highlighted, during the fade of the old highlight and with each dialog open.
TEST_F(OptionStageTest, DrawsEveryItemAndDialog) {
  for (int i = 0; i < 20; ++i) headless_.Iterate();  // through the fade-in
  app().mouse_x = 600;
  app().mouse_y = 300;
  // The names are looked up by item number, so their order must follow the numbering of the items
  // in OptionStage.
  static const char* const kNames[] = {"speed", "volume", "port", "keys", "ranking_server", "latency", "exit"};
  for (int item = 0; item < OptionStage::kItemCount; ++item) {
    while (stage_->Selected() < item) stage_->OnKeyDown(kDown);
    // The clock is moved by hand: this step lets the old highlight finish fading before the
    // picture is taken, while the shorter one of 70'000 below catches it halfway.
    headless_.clock().Advance(200'000);
    Shot((std::string("options_item_") + kNames[item]).c_str());
  }
  stage_->OnKeyDown(kUp);
  headless_.clock().Advance(70'000);
  Shot("options_fading");
  // A fixed list keeps the port dialog's picture from depending on the MIDI ports of the machine.
  FakePorts ports({MusicPortList::kBuiltinDescription, "Midi Through: Midi Through Port-0"}, {true, true});
  stage_->PortDialog().UsePorts(ports);
  // Only the items below kDialogCount have a dialog; LATENCY and EXIT come after them and lead to
  // other stages.
  for (int item = 0; item < OptionStage::kDialogCount; ++item) {
    VDLg& dialog = OpenDialog(item);
    if (item == OptionStage::kSpeed) {
      app().music->SetSpeed(6);
      dialog.Prepare();
      dialog.OnMouseMove(At(340, 160, platform::EventKind::kMouseMove));
    }
    if (item == OptionStage::kVolume) dialog.OnMouseMove(At(500, 225, platform::EventKind::kMouseMove));
    if (item == OptionStage::kPort) {
      dialog.OnKeyDown(kDown);
      dialog.OnMouseMove(At(380, 330, platform::EventKind::kMouseMove));
    }
    if (item == OptionStage::kKeys) {
      app().keys.Set(0x10, true);
      dialog.OnKeyDown(0x2A00);
      app().keys.Set(0x10, false);
      dialog.OnMouseMove(At(300, 310, platform::EventKind::kMouseMove));
    }
    if (item == OptionStage::kRankServer) {
      // Typed characters arrive as key messages with the character in the low byte. The cast to
      // uint8_t keeps a char with its top bit set from being widened as a negative number.
      for (char c : std::string("https://rank.example.org")) dialog.OnKeyDown(static_cast<uint8_t>(c));
      dialog.OnMouseMove(At(420, 420, platform::EventKind::kMouseMove));
    }
    Shot((std::string("options_dialog_") + kNames[item]).c_str());
    EXPECT_EQ(stage_->ActiveDialog(), &dialog);
    // Esc drops what was tried in this dialog and closes it, so the next round can move the cursor
    // again.
    stage_->OnKeyDown(kEscape);
  }
}

// The pictures are the size of the rectangles the screen draws them at and reacts in.
TEST_F(OptionStageTest, PicturesMatchTheirRectangles) {
  auto size_is = [&](const std::string& name, platform::Rect r) {
    const platform::Bitmap b = app().LoadPackBitmap(name);
    EXPECT_EQ(b.width, r.right - r.left) << name;
    EXPECT_EQ(b.height, r.bottom - r.top) << name;
  };
  size_is("bgoption.bmp", {0, 0, platform::kScreenWidth, platform::kScreenHeight});
  // Each plate has four pictures, numbered 0 to 3, and all of them must fit the one rectangle of
  // the item. EXIT has no plate and is checked by its own picture below.
  static const char* const kItemNames[OptionStage::kPlateCount] = {"opt_speed", "opt_volume", "opt_midi",
                                                                   "opt_key",   "opt_rank",   "opt_latency"};
  for (int item = 0; item < OptionStage::kPlateCount; ++item)
    for (int n = 0; n < 4; ++n) size_is(kItemNames[item] + std::to_string(n) + ".bmp", OptionStage::kItems[item]);
  size_is("option_btn0.bmp", OptionStage::kItems[OptionStage::kExit]);
  // Both gauges are drawn from one picture, so their rectangles have to be the same size.
  size_is("option_guage.bmp", VDLgSpeed::kGauge);
  size_is("option_guage.bmp", VDLgVolume::kGauge);
  size_is("option_speed.bmp", VDLgSpeed::kRect);
  size_is("option_volume.bmp", VDLgVolume::kRect);
  size_is("option_port.bmp", VDLgPort::kRect);
  size_is("option_key.bmp", VDLgKey::kRect);
  for (int i = 0; i < 4; ++i) {
    size_is("option_speed_btn" + std::to_string(i) + ".bmp", VDLgSpeed::kButtons[i]);
    size_is("option_vol_btn" + std::to_string(i) + ".bmp", VDLgVolume::kButtons[i]);
  }
  for (int i = 0; i < 2; ++i) size_is("option_port_btn" + std::to_string(i) + ".bmp", VDLgPort::kButtons[i]);
  for (int i = 0; i < 3; ++i) size_is("option_key_btn" + std::to_string(i) + ".bmp", VDLgKey::kButtons[i]);
  size_is("option_rank.bmp", VDLgRankHost::kRect);
  for (int i = 0; i < 3; ++i) size_is("option_rank_btn" + std::to_string(i) + ".bmp", VDLgRankHost::kButtons[i]);
}

// The ranking server is typed into its dialog from the moment it opens; OK and Enter check the
// address when it is accepted: a sound one becomes RANKHOST in its written form, an empty one
// clears it, anything else is refused and the dialog stays open. Esc and Cancel keep the setting.
TEST_F(OptionStageTest, TheRankingServerIsTypedAndCheckedWhenItIsAccepted) {
  // Backspace as a key message, with character 8 in the low byte.
  constexpr uint32_t kBackspace = 0x0E08;
  auto type = [&](VDLg& dialog, const std::string& text) {
    for (char c : text) dialog.OnKeyDown(static_cast<uint8_t>(c));
  };
  struct Case {
    std::string typed;
    bool accepted;
    std::string stored;  // RANKHOST afterwards
    std::string note;    // the line under the field before OK
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080", true, "http://127.0.0.1:8080", "Server name: 127.0.0.1:8080"},
      {"HTTPS://Rank.Example.org/", true, "https://rank.example.org", "Server name: rank.example.org"},
      {"https://example.org/tambala", true, "https://example.org/tambala", "Server name: example.org"},
      {"rank.example.org", false, "http://old.example.org", ""},
      {"ftp://rank.example.org", false, "http://old.example.org", ""},
      {"http://rank.example.org:99999", false, "http://old.example.org", ""},
      {"http://user@rank.example.org", false, "http://old.example.org", ""},
  };
  for (const Case& c : cases) {
    // Each row starts from the same old address, so a refused row can be recognised by the setting
    // not having changed.
    app().settings.rank_host = "http://old.example.org";
    auto& dialog = static_cast<VDLgRankHost&>(OpenDialog(OptionStage::kRankServer));
    EXPECT_EQ(dialog.Text(), "http://old.example.org") << "the field opens with the setting";
    // The old address has 22 characters, so the last 18 of the 40 presses meet an empty field and
    // must do nothing.
    for (size_t i = 0; i < 40; ++i) dialog.OnKeyDown(kBackspace);
    EXPECT_EQ(dialog.Text(), "");
    EXPECT_EQ(dialog.Note(), VDLgRankHost::kEmptyNote);
    type(dialog, c.typed);
    EXPECT_EQ(dialog.Text(), c.typed);
    EXPECT_EQ(dialog.Note(), c.note) << c.typed;
    Shot("options_rank_server_typed");
    stage_->OnKeyDown(kEnter);
    EXPECT_EQ(app().settings.rank_host, c.stored) << c.typed;
    EXPECT_EQ(stage_->ActiveDialog() == nullptr, c.accepted) << c.typed;
    if (!c.accepted) {
      // The refusal is shown only after Enter. While the address was being typed, the note was
      // just empty.
      EXPECT_EQ(dialog.Note(), VDLgRankHost::kRefusedNote) << c.typed;
      stage_->OnKeyDown(kEscape);
      EXPECT_EQ(stage_->ActiveDialog(), nullptr);
      EXPECT_EQ(app().settings.rank_host, "http://old.example.org") << "Esc keeps the setting";
    }
  }
  // Typing takes no blank or control character; Clear and OK leave no server; Cancel keeps it.
  app().settings.rank_host = "http://old.example.org";
  auto& dialog = static_cast<VDLgRankHost&>(OpenDialog(OptionStage::kRankServer));
  // The blank and the tab are ignored and "/x" is added at the end of the address already in the
  // field.
  type(dialog, " 	/x");
  EXPECT_EQ(dialog.Text(), "http://old.example.org/x");
  // The pointer is moved onto the button before the press, as a real mouse would do, and the
  // hovered button is checked on the way.
  const auto click = [&](VDLgRankHost::Button button) {
    const platform::Rect r = VDLgRankHost::kButtons[button];
    stage_->OnMouseMove(At(r.left + 2, r.top + 2, platform::EventKind::kMouseMove));
    EXPECT_EQ(dialog.Hovered(), button);
    stage_->OnMouseDown(At(r.left + 2, r.top + 2));
  };
  click(VDLgRankHost::kCancel);
  EXPECT_EQ(stage_->ActiveDialog(), nullptr);
  EXPECT_EQ(app().settings.rank_host, "http://old.example.org");
  OpenDialog(OptionStage::kRankServer);
  click(VDLgRankHost::kClear);
  EXPECT_EQ(dialog.Text(), "");
  EXPECT_EQ(stage_->ActiveDialog(), &dialog) << "Clear keeps the dialog open";
  // Clear emptied only the field. It takes OK to store that, and an empty address is accepted
  // where a malformed one is refused.
  click(VDLgRankHost::kOk);
  EXPECT_EQ(stage_->ActiveDialog(), nullptr);
  EXPECT_EQ(app().settings.rank_host, "") << "no ranking server";
}

// A rebinding made in the options is in the settings after a restart.
TEST(OptionStageRestartTest, ARebindingSurvivesARestart) {
  // The directory is declared outside the inner block, so it outlives the first app and the second
  // one finds the same settings there.
  res::TempDirectory home;
  {
    // The block ends the first app before the second starts, so the settings must have been
    // written by then.
    testing_support::HeadlessApp first(kEdition10P, home.Path());
    App& app = first.app();
    app.ChangeStage(STAGE_OPTION, Fade::kNo);
    auto* stage = static_cast<OptionStage*>(app.stages[STAGE_OPTION].get());
    // Three steps down from SPEED pass VOLUME and the port item and reach KEYS.
    for (int i = 0; i < 3; ++i) stage->OnKeyDown(kDown);
    stage->OnKeyDown(kEnter);
    // The keys are pushed as events and handled by whole frames, not set in app().keys by the
    // test. Q is let go before Enter goes down, so Enter finds no other key held and closes the
    // dialog.
    first.PushKey("Q", true);
    first.Iterate();
    first.PushKey("Q", false);
    first.PushKey("Enter", true);
    first.Iterate();
    first.PushKey("Enter", false);
    first.Iterate();
    ASSERT_EQ(stage->ActiveDialog(), nullptr);
    ASSERT_EQ(app.settings.lane_keys[0], uint32_t{'Q'});
  }
  testing_support::HeadlessApp second(kEdition10P, home.Path());
  EXPECT_EQ(second.app().settings.lane_keys[0], uint32_t{'Q'});
  // The second lane was not touched and comes back with its default key.
  EXPECT_EQ(second.app().settings.lane_keys[1], kDefaultLaneKeys[1]);
}

}  // namespace
}  // namespace tam
