/*
 * Runs the main menu around one piece of state, cursor_, which indexes the button table and the
 * highlight sprites. Keys and mouse moves change it through Select, which also restarts the two
 * ripples, and a decision returns the stage of the selected button. Enter loads the pictures and
 * sounds before it hands over to the base class, and Draw repaints the whole screen and moves the
 * ripples on when their time has come.
 */
#include "shell/stages/main_menu_stage.h"

#include <cstdio>

#include "platform/trace.h"
#include "shell/app.h"
#include "sound/ear_ds.h"

namespace tam {
namespace {

// A key message holds the scan code in the high byte and the character in the low byte: Escape is
// 0x01 and 0x1B. Keys without a character have 0 there.
constexpr uint32_t kKeyEscape = 0x011B;
constexpr uint32_t kKeyEnter = 0x1C0D;
constexpr uint32_t kKeyHome = 0x4700;
constexpr uint32_t kKeyEnd = 0x4F00;
constexpr uint32_t kKeyUp = 0x4800;
constexpr uint32_t kKeyLeft = 0x4B00;
constexpr uint32_t kKeyDown = 0x5000;
constexpr uint32_t kKeyRight = 0x4D00;
constexpr platform::Rect kLogoRippleClip{154, 117, 306, 229};

}  // namespace

// The order matters: the index is the cursor position and the number in main_btn_N.bmp, and Draw
// and OnMouseDown test for fixed indices.
const std::array<MainMenuStage::Button, MainMenuStage::kButtonCount> MainMenuStage::kButtons = {{
    {75, 305, {0, 145, 212, 360}, STAGE_SELECT, 0x3B00},
    {235, 396, {197, 261, 372, 435}, STAGE_TUTORIAL, 0x3D00},
    {420, 375, {382, 283, 513, 415}, STAGE_OPTION, 0x3F00},
    {524, 287, {488, 214, 587, 314}, STAGE_CREDIT, 0x4000},
    {538, 186, {513, 132, 584, 206}, STAGE_QUIT, 0x4200},
}};

// Indexed by Ripple::step, so both tables need an entry for each step from 0 to 14.
const std::array<uint8_t, 15> MainMenuStage::kRippleOuterColors = {16,  93,  95, 96, 130, 163, 138, 130,
                                                                   129, 96, 94, 95, 93,  20,  16};
const std::array<uint8_t, 15> MainMenuStage::kRippleLogoColors = {16, 16, 20, 20, 93, 95, 95, 93,
                                                                  93, 20, 20, 16, 16, 16, 16};

bool MainMenuStage::Create() {
  // Set here and not in Enter, so coming back to the menu keeps the last selection.
  cursor_ = 0;
  text_color_ = kTextColor;
  return true;
}

int MainMenuStage::HitTest(int x, int y) {
  // The rectangles overlap, so table order decides: (200, 300) lies in the first two and gives 0.
  for (int i = 0; i < kButtonCount; ++i)
    if (kButtons[i].hit.Contains(x, y)) return i;
  return -1;
}

void MainMenuStage::Enter() {
  app_.graphics->Empty();
  cursor_sprite_ = app_.graphics->AddTransparent(app_.LoadPackBitmap("main_cursor.bmp"), 226);
  logo_ = app_.graphics->AddOpaque(app_.LoadPackBitmap("logo.bmp"));
  logo2_ = app_.graphics->AddTransparent(app_.LoadPackBitmap("logo2.bmp"), 255);
  logo3_ = app_.graphics->AddTransparent(app_.LoadPackBitmap("logo3.bmp"), 255);
  platform::Bitmap background = app_.LoadPackBitmap("bgmain.bmp");
  // Copied before the bitmap is moved into the graphic manager on the next line.
  const platform::Palette palette = background.palette;
  background_ = app_.graphics->AddOpaque(std::move(background));
  app_.display->SetPalette(palette);
  app_.display->RealizePalette(platform::RetraceWait::kNo);
  for (int i = 0; i < kButtonCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "main_btn_%d.bmp", i);
    highlights_[i] = app_.graphics->AddTransparent(app_.LoadPackBitmap(name), 0);
  }
  bgm_.Load(ProgramFile("Common/wav/Main_bgm.wav"), true, true);
  move_sound_.Load(ProgramFile("Common/wav/Main_cd_move.wav"), false, false);
  bgm_.Play();
  BeginFadeIn();
  app_.Dc().SetPenSize(2, 2);
  RestartRipple();
  // Comes last because it calls ApplyVolume, which also sets the volume of move_sound_ loaded
  // above.
  TamStage::Enter();
}

void MainMenuStage::RestartRipple() {
  last_ripple_time_ = app_.timer.Read();
  const platform::Rect hit = kButtons[cursor_].hit;
  ripple_a_ = {hit, 0, true};
  ripple_b_ = {hit, 0, false};
}

// The ripples take turns: each starts the other near the end of its growth. When A reaches step 12
// it wakes B, which already takes its first step in the same call because it is advanced second.
void MainMenuStage::AdvanceRipples() {
  const platform::Rect hit = kButtons[cursor_].hit;
  auto advance = [&](Ripple& ripple, Ripple& other) {
    if (!ripple.active) return;
    ripple.rect = {ripple.rect.left - 1, ripple.rect.top - 1, ripple.rect.right + 1, ripple.rect.bottom + 1};
    ++ripple.step;
    // True from the 12th step on, as the bottom edge moves one pixel a step.
    if (ripple.rect.bottom > hit.bottom + 11) other.active = true;
    // Step 15 is never drawn: the ripple goes back to the button and sleeps, which keeps step
    // within the colour tables.
    if (ripple.step > 14) ripple = {hit, 0, false};
  };
  advance(ripple_a_, ripple_b_);
  advance(ripple_b_, ripple_a_);
}

void MainMenuStage::Draw() {
  platform::Surface& dc = app_.Dc();
  if (fading_in_) {
    app_.graphics->DrawSprite(background_, 0, 0);
    StepFadeIn(1000, 10);
  }
  app_.graphics->DrawSprite(background_, 0, 0);
  for (const Ripple* r : {&ripple_a_, &ripple_b_}) {
    if (!r->active) continue;
    dc.SetColor(kRippleOuterColors[r->step]);
    dc.FrameRect(r->rect);
  }
  const uint32_t now = app_.timer.Read();
  // The unsigned difference stays right when the 32-bit time wraps. A late frame makes one step,
  // not several.
  if (now - last_ripple_time_ > kRippleStepMicros) {
    AdvanceRipples();
    last_ripple_time_ = now;
  }
  if (cursor_ == 0) {
    app_.graphics->DrawSprite(logo_, 143, 24);
    dc.SetClip(kLogoRippleClip);
    for (const Ripple* r : {&ripple_a_, &ripple_b_}) {
      if (!r->active) continue;
      dc.SetColor(kRippleLogoColors[r->step]);
      dc.FrameRect(r->rect);
    }
    // Back to the full screen, or the texts below would be cut to the logo area.
    dc.SetClip({0, 0, platform::kScreenWidth, platform::kScreenHeight});
    app_.graphics->DrawSprite(logo2_, 143, 223);
  }
  if (cursor_ == 1) app_.graphics->DrawSprite(logo3_, 139, 305);
  if (cursor_ == 3) app_.graphics->DrawSprite(logo_, 143, 24);
  app_.graphics->DrawSprite(highlights_[cursor_], kButtons[cursor_].highlight_x, kButtons[cursor_].highlight_y);
  app_.UseKitFont(KitFontId::kEngOnly8);
  dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kBottom);
  dc.SetColor(static_cast<uint8_t>(text_color_));
  dc.DrawText(320, 460, app_.edition.version_text);
  dc.DrawText(320, 470, app_.settings.maker_url);
  // Drawn last so that the pointer lies over everything else.
  app_.graphics->DrawSprite(cursor_sprite_, app_.mouse_x, app_.mouse_y);
  app_.display->Flip(platform::RetraceWait::kYes);
  if (!first_frame_traced_) platform::Trace("Main menu: first frame presented\n");
  first_frame_traced_ = true;
}

void MainMenuStage::Select(int index) {
  move_sound_.Play();
  // Must be set before RestartRipple, which reads the rectangle of the selected button.
  cursor_ = static_cast<int16_t>(index);
  RestartRipple();
}

StageId MainMenuStage::OnKeyDown(uint32_t message) {
  switch (message) {
    case kKeyEscape: return STAGE_QUIT;
    case kKeyEnter:
      main_decide_.Play();
      return Activate(cursor_);
    case kKeyHome: Select(0); return STAGE_STAY;
    case kKeyEnd: Select(kButtonCount - 1); return STAGE_STAY;
    case kKeyUp:
    case kKeyLeft:
      // The selection stops at both ends and does not wrap, and no move sound plays there.
      if (cursor_ != 0) Select(cursor_ - 1);
      return STAGE_STAY;
    case kKeyDown:
    case kKeyRight:
      if (cursor_ != kButtonCount - 1) Select(cursor_ + 1);
      return STAGE_STAY;
    default: break;
  }
  for (int i = 0; i < kButtonCount; ++i) {
    if (message == kButtons[i].key) {
      // A shortcut skips Select, so there is no move sound or new ripple; the non-zero result
      // leaves the menu.
      cursor_ = static_cast<int16_t>(i);
      main_decide_.Play();
      return Activate(i);
    }
  }
  return STAGE_STAY;
}

void MainMenuStage::OnMouseMove(const platform::InputEvent& event) {
  const int hit = HitTest(event.x, event.y);
  // Outside every button the selection stays, and moving within the selected one does not replay
  // the sound.
  if (hit >= 0 && hit != cursor_) Select(hit);
}

StageId MainMenuStage::OnMouseDown(const platform::InputEvent&) {
  // A click decides for the selected button wherever it lands. Index 4, quit, makes no decide
  // sound.
  if (cursor_ <= 3) main_decide_.Play();
  return Activate(cursor_);
}

void MainMenuStage::Leave() {
  move_sound_.Unload();
  TamStage::Leave();
}

void MainMenuStage::ApplyVolume() {
  TamStage::ApplyVolume();
  // Without a sound engine the volume is 100.
  move_sound_.SetVolume(app_.sound ? app_.sound->Volume() : 100);
}

}  // namespace tam
