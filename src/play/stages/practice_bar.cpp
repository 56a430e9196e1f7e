/*
 * Draws the practice transport over a play screen from a PracticeShown snapshot, and maps key
 * messages to the transport's actions. Load comes before drawing, since it sets the sprites and
 * palette indices the Draw methods use. DrawBoard turns the snapshot into texts with
 * PracticeBoardTexts and keeps them in texts_, while the other Draw methods take what they need
 * straight from the snapshot. The Draw methods share one surface, so a clip or pen size changed
 * for one item is set back before the next is drawn.
 */
#include "play/stages/practice_bar.h"

#include <algorithm>
#include <cstdio>

#include "platform/palette.h"
#include "shell/app.h"

namespace tam {
namespace {

constexpr platform::Rect kFullRect{0, 0, platform::kScreenWidth, platform::kScreenHeight};
// Where the board and the sign stand, and their windows (the art is made for these places).
constexpr int kBoardX = 4, kBoardY = 152;
constexpr platform::Rect kBarWindow{144, 157, 196, 171};
// Row r starts at kRowY + r * kRowH, and its text window lies kValueTop below that.
constexpr int kRowY = 176, kRowH = 24;
constexpr int kValueLeft = 122, kValueRight = 196, kWideLeft = 48, kValueTop = 3, kValueH = 16;
// The values are row positions from the top. DrawBoard writes no text for kLoopOffRow, but
// removing it would move the pass and wait texts up one row.
enum Row { kSpeedRow, kLoopRow, kEdgeRow, kLoopOffRow, kPassRow, kWaitRow };
constexpr int kSignX = 232, kSignY = 186;
constexpr platform::Rect kSignWindow{241, 195, 389, 237};
// The field between the pillars, where the loop's marks run.
constexpr int kFieldLeft = 221, kFieldRight = 409;

// Text beyond 63 characters is cut by snprintf, so the formats used here must stay short.
std::string Printf(const char* format, auto... args) {
  char text[64];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

struct KeyEntry {
  uint32_t scan;  // the message's scan code
  PracticeKey key;
  int virtual_code;
};
constexpr KeyEntry kKeys[] = {
    {0x45, PracticeKey::kPause, 0x13},      {0x19, PracticeKey::kPause, 'P'},
    {0x41, PracticeKey::kSlower, 0x76},     {0x42, PracticeKey::kFaster, 0x77},
    {0x43, PracticeKey::kLoopStart, 0x78},  {0x44, PracticeKey::kLoopEnd, 0x79},
    {0x57, PracticeKey::kLoopOff, 0x7A},    {0x0F, PracticeKey::kOtherEdge, 0x09},
    {0x49, PracticeKey::kEdgeEarlier, 0x21}, {0x51, PracticeKey::kEdgeLater, 0x22},
    {0x3E, PracticeKey::kWait, 0x73},
};

// The low byte of the message is ignored and all the bits above it must equal the scan code:
// 0x4500 and 0x4513 both find the entry for 0x45, while a further bit set higher up finds none.
const KeyEntry* EntryOf(uint32_t message) {
  for (const KeyEntry& entry : kKeys)
    if (entry.scan == message >> 8) return &entry;
  return nullptr;
}

}  // namespace

PracticeKey PracticeKeyOf(uint32_t message) {
  const KeyEntry* entry = EntryOf(message);
  return entry ? entry->key : PracticeKey::kNone;
}

// The two kPause entries share an action but not a code, so this looks up the entry again instead
// of working from the PracticeKey.
int PracticeKeyVirtualCode(uint32_t message) {
  const KeyEntry* entry = EntryOf(message);
  return entry ? entry->virtual_code : 0;
}

PracticeTexts PracticeBoardTexts(const PracticeShown& shown) {
  PracticeTexts texts;
  texts.bar = std::to_string(shown.bar);
  texts.speed = Printf("%d %%", shown.speed_percent);
  // First bar 5 and last bar 8 give "5 - 8", a first bar alone gives "5 -", and without a first
  // bar the text is "OFF" even if a last one is set.
  if (shown.loop_first && shown.loop_last) texts.loop = Printf("%d - %d", *shown.loop_first, *shown.loop_last);
  else if (shown.loop_first) texts.loop = Printf("%d -", *shown.loop_first);
  else texts.loop = "OFF";
  texts.edge = shown.end_edge_chosen ? "END" : "START";
  // Passes are shown only for a loop with both ends. Pass 3 with 40 of 50 notes hit reads "#3
  // 40/50", followed by the last pass's percentage once there is one.
  if (shown.loop_first && shown.loop_last) {
    texts.pass = Printf("#%d  %d/%d", shown.pass.number, shown.pass.hits, shown.pass.notes);
    if (shown.last_pass) texts.pass += Printf("   LAST %d%%", shown.last_pass->Percent());
  } else {
    texts.pass = "-";
  }
  switch (shown.wait) {
    case PracticeShown::Wait::kNone: texts.wait = "-"; break;
    case PracticeShown::Wait::kOff: texts.wait = "OFF"; break;
    case PracticeShown::Wait::kOn: texts.wait = "ON"; break;
    case PracticeShown::Wait::kWaiting: texts.wait = "WAITING"; break;
  }
  return texts;
}

void PracticeBar::Load(Pictures pictures) {
  // Cleared first so that no sprite of an earlier load is kept: with kNo, DrawBoard then draws
  // nothing and DrawPause falls back to a filled rectangle.
  board_ = sign_ = nullptr;
  if (pictures == Pictures::kYes) {
    board_ = app_.graphics->AddOpaque(app_.LoadPackBitmap("Practice.bmp"));
    sign_ = app_.graphics->AddOpaque(app_.LoadPackBitmap("Pause.bmp"));
  }
  // The colours are indices into the palette as it is now, so a palette change calls for another
  // Load, with or without pictures.
  const platform::Palette& palette = app_.display->GetPalette();
  lit_ = platform::NearestPaletteIndex(palette, 255, 208, 96);
  dim_ = platform::NearestPaletteIndex(palette, 138, 112, 72);
  alert_ = platform::NearestPaletteIndex(palette, 255, 96, 64);
  good_ = platform::NearestPaletteIndex(palette, 128, 240, 112);
  start_mark_ = platform::NearestPaletteIndex(palette, 96, 224, 112);
  end_mark_ = platform::NearestPaletteIndex(palette, 255, 72, 72);
  ink_ = platform::NearestPaletteIndex(palette, 0, 0, 0);
}

void PracticeBar::DrawBoard(const PracticeShown& shown) {
  // On this return texts_ keeps what the last drawn board showed.
  if (!shown.practice || !board_) return;
  platform::Surface& dc = app_.Dc();
  app_.graphics->DrawSprite(board_, kBoardX, kBoardY);
  texts_ = PracticeBoardTexts(shown);
  app_.UseKitFont(KitFontId::kEngOnly8);
  dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kCenter);
  // Centres the text in its window and clips it there, so a long text is cut at the edges instead
  // of running over the board's art. The full clip is put back for whatever is drawn next.
  auto write = [&](const platform::Rect& window, const std::string& text, uint8_t colour) {
    dc.SetClip(window);
    dc.SetColor(colour);
    dc.DrawText((window.left + window.right) / 2, (window.top + window.bottom) / 2, text);
    dc.SetClip(kFullRect);
  };
  // For kPassRow, r is 4, so top is 176 + 4 * 24 + 3 = 275 and the window ends at 291.
  auto row = [](int r, int left) {
    const int top = kRowY + r * kRowH + kValueTop;
    return platform::Rect{left, top, kValueRight, top + kValueH};
  };
  write(kBarWindow, texts_.bar, lit_);
  write(row(kSpeedRow, kValueLeft), texts_.speed, shown.speed_percent < 100 ? lit_ : dim_);
  write(row(kLoopRow, kValueLeft), texts_.loop, shown.loop_first ? lit_ : dim_);
  write(row(kEdgeRow, kValueLeft), texts_.edge, shown.loop_first && shown.loop_last ? lit_ : dim_);
  // The pass row's colour judges the last finished pass, not the one being played, and turns good_
  // from 90 percent.
  const bool good_pass = shown.last_pass && shown.last_pass->Percent() >= 90;
  write(row(kPassRow, kWideLeft), texts_.pass, good_pass ? good_ : (shown.loop_last ? lit_ : dim_));
  const uint8_t wait_colour = shown.wait == PracticeShown::Wait::kWaiting ? alert_
                              : shown.wait == PracticeShown::Wait::kOn    ? lit_
                                                                          : dim_;
  write(row(kWaitRow, kValueLeft), texts_.wait, wait_colour);
}

void PracticeBar::DrawLoopMarks(const PracticeShown& shown, int32_t clock, int speed, const NoteFieldLayout& layout) {
  if (!shown.practice || !shown.loop_first || !shown.loop_last) return;
  platform::Surface& dc = app_.Dc();
  app_.UseKitFont(KitFontId::kEngOnly8);
  dc.SetTextJustify(platform::HorizontalJustify::kLeft, platform::VerticalJustify::kBottom);
  auto mark = [&](int64_t tick, uint8_t colour, const std::string& label) {
    // The division gives pixels above the line: a tick 600 ahead at speed 4 stands 150 pixels up.
    // The floor of 1 guards against dividing by zero. Division truncates toward zero, so a mark
    // less than one pixel past the line is still drawn on it.
    const int64_t distance = (tick - clock) / std::max(speed, 1);
    // Checked while the distance is still 64 bits wide, so a far loop end is dropped before the
    // cast to int could cut it.
    if (distance < 0 || distance > static_cast<int64_t>(layout.max_distance)) return;
    const int y = layout.line_y - static_cast<int>(distance);
    dc.SetClip(layout.area);
    dc.SetColor(ink_);
    // The ink band reaches one pixel further above and below than the coloured one, which leaves a
    // dark edge round the mark.
    dc.FillRect({kFieldLeft, y - 2, kFieldRight, y + 2});
    dc.SetColor(colour);
    dc.FillRect({kFieldLeft, y - 1, kFieldRight, y + 1});
    dc.SetColor(ink_);
    dc.DrawText(kFieldLeft + 4, y - 2, label);
    dc.SetColor(colour);
    dc.DrawText(kFieldLeft + 3, y - 3, label);
    dc.SetClip(kFullRect);
  };
  // The end is drawn first, so the start mark stays on top where the two overlap.
  mark(shown.loop_end, end_mark_, "LOOP END");
  mark(shown.loop_start, start_mark_, Printf("LOOP %d", *shown.loop_first));
}

void PracticeBar::DrawWaitLanes(const PracticeShown& shown, uint32_t wall_clock) {
  if (shown.wait != PracticeShown::Wait::kWaiting) return;
  platform::Surface& dc = app_.Dc();
  // The frames blink four times a second between the two colours.
  dc.SetColor((wall_clock / 250'000) % 2 ? lit_ : alert_);
  dc.SetPenSize(2, 2);
  for (int lane = 0; lane < kLaneCount; ++lane) {
    if (!shown.wait_lanes[static_cast<size_t>(lane)]) continue;
    const int x = LaneX(lane);
    dc.FrameRect({x - 2, 424, x + 26, 440});
  }
  // The pen size belongs to the shared surface, so it goes back to 1 for later drawing.
  dc.SetPenSize(1, 1);
  app_.UseKitFont(KitFontId::kEngOnly20);
  dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kTop);
  dc.SetColor(ink_);
  // The ink copy, one pixel right and down, is a shadow and must come before the coloured text.
  dc.DrawText(316, 381, "WAIT");
  dc.SetColor(alert_);
  dc.DrawText(315, 380, "WAIT");
}

void PracticeBar::DrawPause(const PracticeShown& shown) {
  if (shown.pause == PauseState::kRunning) return;
  platform::Surface& dc = app_.Dc();
  if (sign_) {
    app_.graphics->DrawSprite(sign_, kSignX, kSignY);
  } else {
    dc.SetColor(ink_);
    dc.FillRect(kSignWindow);
  }
  app_.UseKitFont(KitFontId::kEngOnly20);
  dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kTop);
  // Any state other than running or counting in reads "PAUSE".
  const bool counting = shown.pause == PauseState::kCountingIn;
  dc.SetColor(counting ? good_ : lit_);
  dc.DrawText((kSignWindow.left + kSignWindow.right) / 2, kSignWindow.top + 5, counting ? "READY" : "PAUSE");
  if (!counting) return;
  // The beat of the count-in runs out from the full width to nothing.
  const int full = kSignWindow.right - kSignWindow.left - 16;
  // The full width is 389 - 241 - 16 = 132, so half a beat left draws 66 pixels. The clamp keeps
  // the bar inside the sign when the value strays outside 0 to 1.
  const int width = static_cast<int>(full * std::clamp(shown.count_in_left, 0.0, 1.0));
  dc.SetColor(good_);
  dc.FillRect({kSignWindow.left + 8, kSignWindow.bottom - 10, kSignWindow.left + 8 + width, kSignWindow.bottom - 6});
}

}  // namespace tam
