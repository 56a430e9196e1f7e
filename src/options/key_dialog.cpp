/*
 * Edits copies of the lane bindings, one for the keyboard and one for each controller shown or
 * used, and writes them to the settings only on OK or Enter. Prepare starts the copies afresh, so
 * a dropped edit leaves no trace at the next opening. Keyboard and controller captures share one
 * focus, which moves to the next lane after each. Controller copies are found by their setting
 * name, and the device shown last decides which of them Draw and Default work on.
 */
#include "options/key_dialog.h"

#include <algorithm>
#include <cstdio>

#include "gfx/text_font.h"
#include "platform/palette.h"
#include "play/lane_keys.h"
#include "settings/controller_lanes.h"
#include "shell/app.h"

namespace tam {
namespace {

// The help's second line, drawn by the dialog under the first one of its picture, in that
// line's ink; and the controls' names, a line under the key boxes.
constexpr int kHelpCentreX = 322, kHelpTop = 219, kHelpWidth = 400;
// Kept as separate channels because the ink is used twice: as a palette index for the control
// names and as a packed colour for the help line.
constexpr uint8_t kHelpRed = 0xd8, kHelpGreen = 0xb8, kHelpBlue = 0x88;
constexpr int kControlNameY = 292;

}  // namespace

const std::array<platform::Rect, VDLgKey::kButtonCount> VDLgKey::kButtons = {{
    {176, 302, 269, 329}, {274, 302, 367, 329}, {373, 302, 466, 329}}};

bool VDLgKey::Capturable(int code) {
  switch (code) {
    case 1: case 2: case 4:      // mouse buttons
    case 13:                     // Enter
    case 21: case 23: case 25:   // input-language keys
    case 27:                     // Esc
      return false;
    // The bounds also turn away negative codes and 255, so a code accepted here fits the range
    // ScanHeldKey walks.
    default: return code >= 0 && code <= 254 && !(code >= 37 && code <= 40);  // not the arrows
  }
}

int VDLgKey::ScanHeldKey() const {
  // With several keys down the lowest code wins: 65 is taken before 66, whichever was pressed
  // first.
  for (int code = 0; code <= 254; ++code)
    if (Capturable(code) && app_.keys.IsDown(code)) return code;
  return -1;
}

VDLgKey::VDLgKey(App& app, DialogSounds& sounds) : VDLg(app, sounds, kRect) {}
VDLgKey::~VDLgKey() = default;

bool VDLgKey::Create() {
  App& app = app_;
  // The callbacks hold the App and ask it at each draw, so a change of surface or palette needs no
  // new font.
  help_font_ = std::make_unique<TextFont>([&app]() -> platform::Surface& { return app.Dc(); },
                                          [&app]() -> const platform::Palette& { return app.display->GetPalette(); });
  // 7 points: the 9 pixels of the picture's own help line.
  help_font_->MakeFont("Verdana", 7, 400);
  return true;
}

platform::LaneControls& VDLgKey::CopyOf(const std::string& device, platform::ControllerKind kind) {
  // Lookup, new copy and Store all use this form of the name, so devices that share it share one
  // copy.
  const std::string name = ControllerSettingName(device);
  for (ControllerLanes& copy : pad_copies_)
    if (copy.device == name) return copy.lanes;
  platform::ControllerInfo info;
  info.name = device;
  info.kind = kind;
  pad_copies_.push_back({name, ControllerLanesFor(app_.settings, info)});
  // The reference points into the vector: it holds only until another copy is added or the copies
  // are cleared.
  return pad_copies_.back().lanes;
}

void VDLgKey::Show(const platform::ControllerInfo& device) {
  shown_device_ = device.name;
  shown_kind_ = device.kind;
  // Called for its side effect: ShownControls is const and cannot make the copy it looks for.
  CopyOf(shown_device_, shown_kind_);
}

const platform::LaneControls& VDLgKey::ShownControls() const {
  static const platform::LaneControls kGamepadDefault = platform::DefaultLaneControls(platform::ControllerKind::kGamepad);
  const std::string name = ControllerSettingName(shown_device_);
  for (const ControllerLanes& copy : pad_copies_)
    if (copy.device == name && !shown_device_.empty()) return copy.lanes;
  return kGamepadDefault;
}

void VDLgKey::Store() {
  app_.settings.lane_keys = copy_;
  // Includes devices that were only shown; their copies then still hold the lanes read from the
  // settings.
  for (const ControllerLanes& copy : pad_copies_) StoreControllerLanes(app_.settings, copy.device, copy.lanes);
}

std::string VDLgKey::HelpLine(const TextFont& font) const {
  if (shown_device_.empty()) return "Enter keeps the keys, Esc leaves them as they were. A gamepad plays as below.";
  const std::string keep = shown_kind_ == platform::ControllerKind::kGamepad
                               ? ": Enter or Start keeps them, Esc or Back does not."
                               : ": Enter or button 8 keeps them, Esc or 9 does not.";
  // A long name is cut, never the way to keep or drop what was bound.
  const std::string name = FitText(shown_device_, kHelpWidth - font.TextWidth(keep),
                                   [&font](std::string_view text) { return font.TextWidth(std::string(text)); },
                                   kTextEllipsis);
  return name + keep;
}

void VDLgKey::Prepare() {
  copy_ = app_.settings.lane_keys;
  // The old copies go before Show is called below, as Show adds the first new one from the
  // settings.
  pad_copies_.clear();
  shown_device_.clear();
  const platform::ControllerInfo* device = app_.LastController();
  const std::vector<platform::ControllerInfo> connected = app_.pump.Controllers().Devices();
  // The controller used last is preferred to the first connected; with neither, the name stays
  // empty and the default gamepad map is shown.
  if (device) Show(*device);
  else if (!connected.empty()) Show(connected.front());
  focus_ = 0;
  // The lane focus and the button under the mouse are separate: focus_ takes captures, hovered_
  // only picks a highlight.
  hovered_ = -1;
  if (!loaded_) {
    background_ = app_.graphics->AddOpaque(app_.LoadPackBitmap("option_key.bmp"));
    for (size_t i = 0; i < highlights_.size(); ++i) {
      char name[48];
      std::snprintf(name, sizeof name, "option_key_btn%zu.bmp", i);
      highlights_[i] = app_.graphics->AddTransparent(app_.LoadPackBitmap(name), 0);
    }
  }
  loaded_ = true;
}

void VDLgKey::Draw() {
  DrawFrame(highlights_.data(), kButtons.data(), kButtonCount, hovered_);
  platform::Surface& dc = app_.Dc();
  app_.UseKitFont(KitFontId::kEngOnly8);
  dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kCenter);
  dc.SetColor(kNameColor);
  // The x is the middle of the lane's box: lane 2 spans 244 to 286, and 161 + 104 = 265.
  for (int i = 0; i < kLaneKeyCount; ++i) dc.DrawText(161 + 52 * i, 269, KeyName(copy_[static_cast<size_t>(i)]));
  if (focus_ >= 0 && focus_ < kLaneKeyCount) {
    dc.SetColor(kFocusColor);
    dc.SetPenSize(1, 1);
    dc.FrameRect(Box(focus_));
  }
  // The controller's control of each lane, under its box.
  dc.SetColor(platform::NearestPaletteIndex(app_.display->GetPalette(), kHelpRed, kHelpGreen, kHelpBlue));
  const platform::LaneControls& controls = ShownControls();
  for (int i = 0; i < kLaneKeyCount; ++i)
    dc.DrawText(161 + 52 * i, kControlNameY, platform::ControlLabel(controls[static_cast<size_t>(i)]));
  // A help face that could not be made costs only this line; everything above is already drawn.
  if (!help_font_ || !help_font_->Valid()) return;
  TextFont& font = *help_font_;
  font.BeginText();
  font.SetTextAlignment(kTextAlignCenter);
  // Packed with red in the low byte, as TextFont expects: 0x88b8d8.
  help_shown_ = font.PrintFitted(kHelpCentreX, kHelpTop, kHelpBlue << 16 | kHelpGreen << 8 | kHelpRed,
                                 HelpLine(font), kHelpWidth);
  font.EndText();
}

bool VDLgKey::OnControl(const platform::ControllerInfo& device, platform::Control control) {
  // Answering false leaves the control to the caller, which is how Start and Back can still act as
  // Enter and Esc.
  if (!platform::Bindable(device.kind, control)) return false;
  Show(device);
  // Show has already made this device's copy, so the control goes to the lanes now on screen, even
  // when another device was shown before.
  if (focus_ >= 0 && focus_ < kLaneKeyCount) CopyOf(device.name, device.kind)[static_cast<size_t>(focus_)] = control;
  focus_ = static_cast<int16_t>(focus_ >= kLaneKeyCount - 1 ? 0 : focus_ + 1);
  return true;
}

bool VDLgKey::OnKeyDown(uint32_t message) {
  const int held = ScanHeldKey();
  // Runs before the message is looked at, so a key held down while Enter arrives is captured and
  // then stored. Enter, Esc and the arrows are not capturable and by themselves leave the copy
  // unchanged.
  if (held >= 0 && focus_ >= 0 && focus_ < kLaneKeyCount) copy_[static_cast<size_t>(focus_)] = static_cast<uint32_t>(held);
  switch (message) {
    case dialog_key::kEnter:
      Store();
      return true;
    case dialog_key::kEscape: return true;
    case dialog_key::kLeft: focus_ = static_cast<int16_t>(focus_ <= 0 ? kLaneKeyCount - 1 : focus_ - 1); return false;
    // Every other key moves the focus on, Right included, and it wraps from lane 6 to lane 0.
    default: focus_ = static_cast<int16_t>(focus_ >= kLaneKeyCount - 1 ? 0 : focus_ + 1); return false;
  }
}

bool VDLgKey::OnMouseDown(const platform::InputEvent& event) {
  switch (HitTest(kButtons.data(), kButtonCount, event.x, event.y)) {
    case kCancel:
      copy_ = app_.settings.lane_keys;
      pad_copies_.clear();
      sounds_.click.Play();
      return true;
    case kDefault:
      copy_ = kDefaultLaneKeys;
      // Only the device on show goes back to its defaults; copies of other devices keep their
      // edits, and nothing reaches the settings before OK.
      if (!shown_device_.empty()) CopyOf(shown_device_, shown_kind_) = platform::DefaultLaneControls(shown_kind_);
      sounds_.click.Play();
      return false;
    case kOk:
      Store();
      sounds_.click.Play();
      return true;
    default: break;
  }
  for (int i = 0; i < kLaneKeyCount; ++i)
    if (Box(i).Contains(event.x, event.y)) focus_ = static_cast<int16_t>(i);
  return false;
}

void VDLgKey::OnMouseMove(const platform::InputEvent& event) {
  // A miss is passed on as -1 here, unlike in the gauge dialogs.
  Hover(hovered_, HitTest(kButtons.data(), kButtonCount, event.x, event.y));
}

}  // namespace tam
