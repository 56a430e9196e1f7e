/*
 * Drawing and pointer helpers shared by the dialogs. An index from HitTest goes through Hover into
 * the dialog's own hovered field, and DrawFrame later turns that field into a highlight; -1 means
 * no button throughout.
 */
#include "options/vdlg.h"

#include "options/dialog_captions.h"
#include "shell/app.h"

namespace tam {

void VDLg::DrawFrame(const Sprite* const* highlights, const platform::Rect* rects, int count, int button) {
  app_.graphics->DrawSprite(background_, rect_.left, rect_.top);
  if (button >= 0 && button < count) app_.graphics->DrawSprite(highlights[button], rects[button].left, rects[button].top);
}

void VDLg::DrawGauge(const Sprite* gauge, platform::Rect area, int edge) {
  platform::Surface& dc = app_.Dc();
  // The clip cuts the full picture at the edge: with left 100 and edge 140 only the first 40
  // pixels show. An edge at or before left draws nothing.
  dc.SetClip({area.left, area.top, edge, area.bottom});
  if (edge > area.left) app_.graphics->DrawSprite(gauge, area.left, area.top);
  // Resets to the whole screen, not to whatever clip was set before the call.
  dc.SetClip({0, 0, platform::kScreenWidth, platform::kScreenHeight});
}

void VDLg::DrawCaption(const char* text, platform::Rect plate) {
  platform::Surface& dc = app_.Dc();
  app_.UseKitFont(KitFontId::kEngOnly8);
  dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kTop);
  dc.SetColor(platform::NearestPaletteIndex(app_.display->GetPalette(), dialog_caption::kInkRed,
                                            dialog_caption::kInkGreen, dialog_caption::kInkBlue, 1));
  // The 4 pixels taken off leave 2 free on each side of the centred text.
  caption_shown_ = DrawKitTextFitted(dc, app_.KitFontLadder(KitFontId::kEngOnly8), (plate.left + plate.right) / 2,
                                     plate.top, text, plate.right - plate.left - 4);
}

int VDLg::HitTest(const platform::Rect* rects, int count, int x, int y) {
  for (int i = 0; i < count; ++i)
    if (rects[i].Contains(x, y)) return i;
  return -1;
}

void VDLg::Hover(int16_t& hovered, int index) {
  // Moves within one button stay silent. Leaving is stored as -1, so coming back sounds again.
  if (index == hovered) return;
  hovered = static_cast<int16_t>(index);
  if (index >= 0) sounds_.hover.Play();
}

}  // namespace tam
