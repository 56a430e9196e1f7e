/*
 * Holds the drawing, hit testing and hover steps that the dialogs share, all in screen coordinates
 * and with -1 standing for no button.
 */
#include "options/vdlg.h"

#include "shell/app.h"

namespace tam {

void VDLg::DrawFrame(const Sprite* const* highlights, const platform::Rect* rects, int count, int button) {
  app_.graphics->DrawSprite(background_, rect_.left, rect_.top);
  if (button >= 0 && button < count) app_.graphics->DrawSprite(highlights[button], rects[button].left, rects[button].top);
}

void VDLg::DrawGauge(const Sprite* gauge, platform::Rect area, int edge) {
  platform::Surface& dc = app_.Dc();
  // The clip cuts the full-width picture at the edge; it must be widened again below, or later
  // drawing would be cut as well.
  dc.SetClip({area.left, area.top, edge, area.bottom});
  if (edge > area.left) app_.graphics->DrawSprite(gauge, area.left, area.top);
  dc.SetClip({0, 0, platform::kScreenWidth, platform::kScreenHeight});
}

int VDLg::HitTest(const platform::Rect* rects, int count, int x, int y) {
  for (int i = 0; i < count; ++i)
    if (rects[i].Contains(x, y)) return i;
  return -1;
}

void VDLg::Hover(int16_t& hovered, int index) {
  // Mouse moves arrive continually, so without this test the sound would restart at each one.
  if (index == hovered) return;
  hovered = static_cast<int16_t>(index);
  if (index >= 0) sounds_.hover.Play();
}

}  // namespace tam
