/*
 * Shows the MIDI ports in a scrolling list of eight rows and switches the output only on OK or
 * Enter. selected_ and first_row_ are indices into the whole port list, and Scroll brings them
 * back in line after the selection moves by key. Draw and the mouse handler both turn list index
 * into screen row by way of first_row_, so they must use the same row height and origin.
 */
#include "options/port_dialog.h"

#include <algorithm>
#include <cstdio>

#include "shell/app.h"

namespace tam {
namespace {

constexpr uint32_t kCurrentColor = 0x00C8C8C8;  // RGB (200, 200, 200)
constexpr uint32_t kOtherColor = 0x00808080;    // RGB (128, 128, 128)

}  // namespace

const std::array<platform::Rect, VDLgPort::kButtonCount> VDLgPort::kButtons = {{
    {228, 321, 323, 349}, {339, 321, 434, 349}}};

void VDLgPort::Prepare() {
  hovered_ = -1;
  // The inner max keeps the upper bound at 0 for an empty list, since clamp needs low <= high;
  // selected_ is then 0 and Choose refuses it.
  selected_ = std::clamp(ports_->Current(), 0, std::max(ports_->Count() - 1, 0));
  first_row_ = 0;
  Scroll();
  if (!loaded_) {
    background_ = app_.graphics->AddOpaque(app_.LoadPackBitmap("option_port.bmp"));
    for (size_t i = 0; i < highlights_.size(); ++i) {
      char name[48];
      std::snprintf(name, sizeof name, "option_port_btn%zu.bmp", i);
      highlights_[i] = app_.graphics->AddTransparent(app_.LoadPackBitmap(name), 0);
    }
  }
  loaded_ = true;
}

void VDLgPort::Scroll() {
  if (selected_ < first_row_) first_row_ = selected_;
  // With port 10 selected and first_row_ 0, the first row becomes 10 - 8 + 1 = 3, which shows
  // ports 3 to 10.
  if (selected_ >= first_row_ + kVisibleRows) first_row_ = selected_ - kVisibleRows + 1;
}

void VDLgPort::Draw() {
  DrawFrame(highlights_.data(), kButtons.data(), kButtonCount, hovered_);
  platform::Surface& dc = app_.Dc();
  const int row = selected_ - first_row_;
  if (ports_->Count() > 0 && row >= 0 && row < kVisibleRows) {
    dc.SetColor(kRowColor);
    dc.FillRect({kTextArea.left, kTextArea.top + kRowHeight * row, kTextArea.right, kTextArea.top + kRowHeight * (row + 1)});
  }
  // Without the font the frame and the selected row's bar still appear, but no names.
  if (!app_.small_font) return;
  TextFont& font = *app_.small_font;
  font.BeginText();
  font.SetTextAlignment(kTextAlignLeft);
  font.SetTextClip(kTextArea);
  const int current = ports_->Current();
  for (int i = first_row_; i < ports_->Count() && i < first_row_ + kVisibleRows; ++i) {
    // The "%s" keeps a percent sign in a port's description from being read as a format.
    font.PrintText(kTextArea.left + 1, kTextArea.top + 1 + kRowHeight * (i - first_row_),
                   i == current ? kCurrentColor : kOtherColor, "%s", ports_->Description(i).c_str());
  }
  // The font keeps its clip between calls, so the full screen is put back for the next user.
  font.SetTextClip({0, 0, platform::kScreenWidth, platform::kScreenHeight});
  font.EndText();
}

bool VDLgPort::Choose() { return ports_->Count() > 0 && ports_->Select(selected_); }

bool VDLgPort::OnKeyDown(uint32_t message) {
  const int count = ports_->Count();
  switch (message) {
    case dialog_key::kEnter: return Choose();
    case dialog_key::kEscape: return true;
    case dialog_key::kUp:
      // Wraps to the end: with 12 ports, Up from port 0 selects 11 and Scroll moves the first row
      // to 4.
      if (count > 0) selected_ = selected_ == 0 ? count - 1 : selected_ - 1;
      break;
    case dialog_key::kDown:
      if (count > 0) selected_ = selected_ + 1 >= count ? 0 : selected_ + 1;
      break;
    default: break;
  }
  Scroll();
  return false;
}

bool VDLgPort::OnMouseDown(const platform::InputEvent& event) {
  if (event.x >= kTextArea.left && event.x < kTextArea.right && event.y >= kTextArea.top && event.y < kTextArea.bottom) {
    // With first_row_ 3, a press at y = 220 gives 3 + (220 - 185) / 16 = 5. Rows below the last
    // port are ignored.
    const int row = first_row_ + (event.y - kTextArea.top) / kRowHeight;
    if (row < ports_->Count()) selected_ = row;
  }
  switch (HitTest(kButtons.data(), kButtonCount, event.x, event.y)) {
    case kCancel: sounds_.click.Play(); return true;
    // The click is heard even when the port is refused and the dialog stays open.
    case kOk: sounds_.click.Play(); return Choose();
    default: return false;
  }
}

void VDLgPort::OnMouseMove(const platform::InputEvent& event) {
  Hover(hovered_, HitTest(kButtons.data(), kButtonCount, event.x, event.y));
}

}  // namespace tam
