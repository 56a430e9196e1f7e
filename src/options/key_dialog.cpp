/*
 * Lets the player assign the lane keys on a working copy, which Prepare fills from the settings
 * and which only Enter or OK writes back. Key codes are not taken from the key message: the
 * message just triggers a scan of the keys held down at that moment. Two indices are kept apart,
 * focus_ for the key box that receives the next key and hovered_ for the button under the pointer.
 */
#include "options/key_dialog.h"

#include <cstdio>

#include "play/lane_keys.h"
#include "shell/app.h"

namespace tam {

const std::array<platform::Rect, VDLgKey::kButtonCount> VDLgKey::kButtons = {{
    {176, 302, 269, 329}, {274, 302, 367, 329}, {373, 302, 466, 329}}};

bool VDLgKey::Capturable(int code) {
  switch (code) {
    case 1: case 2: case 4:      // mouse buttons
    case 13:                     // Enter
    case 21: case 23: case 25:   // input-language keys
    case 27:                     // Esc
      return false;
    default: return code >= 0 && code <= 254 && !(code >= 37 && code <= 40);  // not the arrows
  }
}

// The lowest code wins when several keys are down: with Shift (16) and A (65) held the answer is
// 16.
int VDLgKey::ScanHeldKey() const {
  for (int code = 0; code <= 254; ++code)
    if (Capturable(code) && app_.keys.IsDown(code)) return code;
  return -1;
}

void VDLgKey::Prepare() {
  copy_ = app_.settings.lane_keys;
  focus_ = 0;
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
  // 161 + 52 * i is the middle of Box(i), whose sides are 140 + 52 * i and 182 + 52 * i; changing
  // one means changing the other.
  for (int i = 0; i < kLaneKeyCount; ++i) dc.DrawText(161 + 52 * i, 269, KeyName(copy_[static_cast<size_t>(i)]));
  if (focus_ >= 0 && focus_ < kLaneKeyCount) {
    dc.SetColor(kFocusColor);
    dc.SetPenSize(1, 1);
    dc.FrameRect(Box(focus_));
  }
}

bool VDLgKey::OnKeyDown(uint32_t message) {
  const int held = ScanHeldKey();
  // Capture comes before the switch, so a key still held when Enter arrives is part of what gets
  // stored. Enter, Esc and the arrows are not capturable and so cannot overwrite the box
  // themselves.
  if (held >= 0 && focus_ >= 0 && focus_ < kLaneKeyCount) copy_[static_cast<size_t>(focus_)] = static_cast<uint32_t>(held);
  switch (message) {
    case dialog_key::kEnter:
      app_.settings.lane_keys = copy_;
      return true;
    case dialog_key::kEscape: return true;
    case dialog_key::kLeft: focus_ = static_cast<int16_t>(focus_ <= 0 ? kLaneKeyCount - 1 : focus_ - 1); return false;
    // Every other message moves the focus on, even if nothing was captured; after box 6 comes box
    // 0.
    default: focus_ = static_cast<int16_t>(focus_ >= kLaneKeyCount - 1 ? 0 : focus_ + 1); return false;
  }
}

bool VDLgKey::OnMouseDown(const platform::InputEvent& event) {
  switch (HitTest(kButtons.data(), kButtonCount, event.x, event.y)) {
    case kCancel:
      copy_ = app_.settings.lane_keys;
      sounds_.click.Play();
      return true;
    case kDefault:
      // Only the working copy changes here; the settings keep their keys until OK or Enter.
      copy_ = kDefaultLaneKeys;
      sounds_.click.Play();
      return false;
    case kOk:
      app_.settings.lane_keys = copy_;
      sounds_.click.Play();
      return true;
    default: break;
  }
  for (int i = 0; i < kLaneKeyCount; ++i)
    if (Box(i).Contains(event.x, event.y)) focus_ = static_cast<int16_t>(i);
  return false;
}

void VDLgKey::OnMouseMove(const platform::InputEvent& event) {
  Hover(hovered_, HitTest(kButtons.data(), kButtonCount, event.x, event.y));
}

}  // namespace tam
