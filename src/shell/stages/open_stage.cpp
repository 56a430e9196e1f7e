/*
 * Plays the opening as a small state machine driven by Frame: phase 0 runs the logo animation,
 * phase 1 fades the company logo in and out, and phase 2 answers STAGE_MAIN_MENU. Enter loads both
 * palettes up front, and each phase puts its own on the display. The fades change only the palette
 * and share fade_level, fade_time and fade_palette in App with the other stages. Fading out blocks
 * inside a single Frame call, whereas fading in is spread over many.
 */
#include "shell/stages/open_stage.h"

#include <cstdio>

#include "platform/trace.h"
#include "shell/app.h"

namespace tam {
namespace {
constexpr int kLogoX = 212;
constexpr int kLogoY = 147;
}  // namespace

platform::Bitmap OpenStage::LoadFrame(int index) {
  char name[32];
  // File numbers start at 1: index 0 reads TAM_LOGO0001.bmp and index 39 reads TAM_LOGO0040.bmp.
  std::snprintf(name, sizeof name, "TAM_LOGO%04d.bmp", index + 1);
  return app_.LoadPackBitmap(name);
}

Sprite* OpenStage::FrameSprite(int index) {
  // Each frame is read from the pack when it is first shown: the opening starts at once.
  if (!frames_[index]) frames_[index] = app_.graphics->AddOpaque(LoadFrame(index), true);
  return frames_[index];
}

void OpenStage::Enter() {
  app_.graphics->Empty();
  // A null slot means "not read yet" to FrameSprite, so pointers from an earlier visit must not
  // survive the Empty above.
  frames_ = {};
  // The animation plays in the palette of its last frame.
  platform::Bitmap last_frame = LoadFrame(kFrameCount - 1);
  const platform::Palette last_frame_palette = last_frame.palette;
  // Kept in its slot, so the bitmap read for its palette is not read a second time when the
  // animation reaches it.
  frames_[kFrameCount - 1] = app_.graphics->AddOpaque(std::move(last_frame), true);
  app_.display->SetPalette(last_frame_palette);
  logo_palette_ = app_.display->GetPalette();
  platform::Bitmap company = app_.LoadPackBitmap("DW_LOGO.bmp");
  // Set only to read it back from the display; EnterPhase0 installs the animation's palette again.
  app_.display->SetPalette(company.palette);
  company_palette_ = app_.display->GetPalette();
  company_logo_ = app_.graphics->AddOpaque(std::move(company));
  EnterPhase0();
}

void OpenStage::BlackScreen() {
  platform::Surface& dc = app_.Dc();
  dc.SetColor(0);
  dc.FillRect({0, 0, platform::kScreenWidth, platform::kScreenHeight});
}

void OpenStage::EnterPhase0() {
  phase_ = 0;
  app_.display->SetPalette(logo_palette_);
  app_.display->RealizePalette(platform::RetraceWait::kNo);
  // Blackens and flips twice so that both pages start out black.
  for (int page = 0; page < 2; ++page) {
    BlackScreen();
    app_.display->Flip(platform::RetraceWait::kYes);
    if (!first_frame_traced_) platform::Trace("Opening: first frame presented\n");
    first_frame_traced_ = true;
  }
  frame_time_ = app_.timer.Read();
  app_.fade_time = frame_time_;
  frame_index_ = 0;
}

void OpenStage::EnterPhase1() {
  phase_ = 1;
  for (int page = 0; page < 2; ++page) {
    BlackScreen();
    app_.display->Flip(platform::RetraceWait::kYes);
  }
  app_.display->SetPalette(company_palette_);
  app_.display->RealizePalette(platform::RetraceWait::kNo);
  fading_in_logo_ = true;
  app_.fade_level = 0;
  // Read before the scaled palette is written; the other way round the fade target would be black.
  app_.fade_palette = app_.display->GetPalette();
  app_.display->SetPalette(platform::ScalePalette(app_.fade_palette, 0));
  app_.display->RealizePalette(platform::RetraceWait::kNo);
  frame_time_ = app_.timer.Read();
  app_.fade_time = frame_time_;
  frame_index_ = 0;
}

StageId OpenStage::Frame() {
  // Tested before drawing, so nothing follows the black screen left by the fade-out.
  if (phase_ == 2) return STAGE_MAIN_MENU;
  Draw();
  return STAGE_STAY;
}

void OpenStage::Draw() {
  if (phase_ == 0) AnimationStep();
  else if (phase_ == 1) CompanyLogoStep();
  app_.display->Flip(platform::RetraceWait::kYes);
}

// frame_index_ is the frame now showing. It is redrawn on each call, and once more than 100 ms
// have passed it is drawn a last time and the index moves on. At 40 nothing is drawn, and the
// pages keep the last frame until the next 100 ms are over.
void OpenStage::AnimationStep() {
  const uint32_t now = app_.timer.Read();
  const bool due = now - frame_time_ > kFrameMicros;
  if (due && frame_index_ < kFrameCount) {
    app_.graphics->DrawSprite(FrameSprite(frame_index_), kLogoX, kLogoY);
    ++frame_index_;
    frame_time_ = now;
  } else if (frame_index_ < kFrameCount) {
    app_.graphics->DrawSprite(FrameSprite(frame_index_), kLogoX, kLogoY);
  } else if (due) {
    // The last frame has been shown for its 100 ms.
    FadeOutInPlace(true);
    EnterPhase1();
  }
}

void OpenStage::CompanyLogoStep() {
  if (fading_in_logo_) {
    app_.graphics->DrawSprite(company_logo_, kLogoX, kLogoY);
    const uint32_t now = app_.timer.Read();
    if (now - app_.fade_time > kFrameMicros) {
      app_.display->SetPalette(platform::ScalePalette(app_.fade_palette, app_.fade_level));
      app_.display->RealizePalette(platform::RetraceWait::kNo);
      app_.fade_level += 10;
      app_.fade_time = now;
      // Levels run 0, 10, ... 250, one per 100 ms; the 26th step raises the level to 260, so full
      // brightness is written separately as 255.
      if (app_.fade_level >= 256) {
        app_.display->SetPalette(platform::ScalePalette(app_.fade_palette, 255));
        app_.display->RealizePalette(platform::RetraceWait::kNo);
        app_.graphics->DrawSprite(company_logo_, kLogoX, kLogoY);
        app_.display->Flip(platform::RetraceWait::kYes);
        fading_in_logo_ = false;
      }
    }
    return;
  }
  // Reached on the call after the fade-in ends.
  FadeOutInPlace(false);
  phase_ = 2;
}

// Steps through 255, 245, ... 5, which is 26 steps or about 2.6 seconds, then writes 0. With
// `reread` the 235 step scales a palette already dimmed by the 245 step, so the picture darkens
// faster than the levels suggest.
void OpenStage::FadeOutInPlace(bool reread) {
  int level = 255;
  do {
    app_.WaitSince(app_.fade_time, kFrameMicros);
    if (reread) app_.fade_palette = app_.display->GetPalette();
    app_.display->SetPalette(platform::ScalePalette(app_.fade_palette, level));
    app_.display->RealizePalette(platform::RetraceWait::kYes);
    level -= 10;
    app_.fade_time = app_.timer.Read();
  } while (level >= 0);
  app_.display->SetPalette(platform::ScalePalette(app_.fade_palette, 0));
  app_.display->RealizePalette(platform::RetraceWait::kYes);
  // Draws real black too, so the old picture does not reappear when a later palette is set.
  BlackScreen();
  app_.display->Flip(platform::RetraceWait::kYes);
}

}  // namespace tam
