/*
 * Runs the options screen: a column of items, one of them lit, over which at most one dialog is
 * open. While active_ is set, keys, controls and mouse events go to that dialog alone, and its
 * true answer closes it. Create builds the dialogs and their shared sounds once; Enter and Leave
 * load and release what belongs to a single visit. Handlers answer the stage to go to, or
 * STAGE_STAY.
 */
#include "options/option_stage.h"

#include <cstdio>

#include "shell/app.h"
#include "sound/ear_ds.h"

namespace tam {

// Indexed by item, in the order Up and Down walk. The same numbers pick the plate pictures and the
// dialogs, so a change of order must be made in all of them.
const std::array<platform::Rect, OptionStage::kItemCount> OptionStage::kItems = {{
    {211, 128, 440, 165}, {279, 198, 508, 235}, {243, 273, 472, 310}, {150, 343, 379, 380}, {232, 403, 461, 440},
    {40, 403, 224, 440},
    {538, 436, 625, 463}}};

// The port list gets a plain pointer to the engine, null when there is no sound.
OptionStage::OptionStage(App& app) : TamStage(app), engine_ports_(app.sound.get()) {}

OptionStage::~OptionStage() {
  dialog_sounds_.hover.Unload();
  dialog_sounds_.click.Unload();
}

bool OptionStage::Create() {
  dialogs_[kSpeed] = std::make_unique<VDLgSpeed>(app_, dialog_sounds_);
  dialogs_[kVolume] = std::make_unique<VDLgVolume>(app_, dialog_sounds_);
  dialogs_[kPort] = std::make_unique<VDLgPort>(app_, dialog_sounds_, engine_ports_);
  dialogs_[kKeys] = std::make_unique<VDLgKey>(app_, dialog_sounds_);
  dialogs_[kRankServer] = std::make_unique<VDLgRankHost>(app_, dialog_sounds_);
  // Each slot must be filled by now, as this loop and Leave call every dialog without a null
  // check.
  for (auto& dialog : dialogs_)
    if (!dialog->Create()) return false;
  text_color_ = kTextColor;
  // Loaded once for the whole run, so that the result screen's dialog has them before the
  // first visit to the options.
  dialog_sounds_.hover.Load(ProgramFile("Common/wav/option_Mouse_on.wav"), false, false);
  dialog_sounds_.click.Load(ProgramFile("Common/wav/option_Mouse_decide.wav"), false, false);
  // Comes after the loads, so that the dialog sounds are given the volume too.
  ApplyVolume();
  return true;
}

int OptionStage::HitTest(int x, int y) {
  for (int i = 0; i < kItemCount; ++i)
    if (kItems[static_cast<size_t>(i)].Contains(x, y)) return i;
  return -1;
}

void OptionStage::Enter() {
  app_.graphics->Empty();
  platform::Bitmap background = app_.LoadPackBitmap("bgoption.bmp");
  // Copied out first, because the bitmap is moved into the sprite list on the next line.
  const platform::Palette palette = background.palette;
  background_ = app_.graphics->AddOpaque(std::move(background));
  app_.display->SetPalette(palette);
  app_.display->RealizePalette(platform::RetraceWait::kNo);
  pointer_ = app_.graphics->AddTransparent(app_.LoadPackBitmap("option_cursor.bmp"), 255);
  static const char* const kNames[kPlateCount] = {"opt_speed%d.bmp", "opt_volume%d.bmp", "opt_midi%d.bmp",
                                                  "opt_key%d.bmp",   "opt_rank%d.bmp",   "opt_latency%d.bmp"};
  // Pictures 0 to 2 of a plate are its glow from faint to full, and picture 3 is drawn over the
  // glow.
  for (int item = 0; item < kPlateCount; ++item) {
    for (int n = 0; n < 4; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, kNames[item], n);
      item_pictures_[static_cast<size_t>(item)][static_cast<size_t>(n)] =
          app_.graphics->AddTransparent(app_.LoadPackBitmap(name), 0);
    }
  }
  exit_highlight_ = app_.graphics->AddTransparent(app_.LoadPackBitmap("option_btn0.bmp"), 0);
  active_ = nullptr;
  bgm_.Load(ProgramFile("Common/wav/option_bgm.wav"), true, true);
  bgm_.Play();
  focus_move_.Load(ProgramFile("Common/wav/option_focus_move.wav"), false, false);
  focus_decide_.Load(ProgramFile("Common/wav/option_focus_decide.wav"), false, false);
  BeginFadeIn();
  item_ = 0;
  // No item was left yet, so Draw has nothing to fade out.
  previous_ = -1;
  change_time_ = app_.timer.Read();
  TamStage::Enter();
}

void OptionStage::Draw() {
  if (fading_in_) {
    // StepFadeIn needs the background drawn before it; the frame is then drawn again in full
    // below.
    app_.graphics->DrawSprite(background_, 0, 0);
    StepFadeIn(1000, 20);
  }
  app_.graphics->DrawSprite(background_, 0, 0);
  auto draw_item = [&](int item, int glow) {
    const platform::Rect& r = kItems[static_cast<size_t>(item)];
    app_.graphics->DrawSprite(item_pictures_[static_cast<size_t>(item)][static_cast<size_t>(glow)], r.left, r.top);
    app_.graphics->DrawSprite(item_pictures_[static_cast<size_t>(item)][3], r.left, r.top);
  };
  if (item_ == kExit) app_.graphics->DrawSprite(exit_highlight_, kItems[kExit].left, kItems[kExit].top);
  else draw_item(item_, 2);
  // Unsigned subtraction stays right when the timer wraps past zero between the two readings.
  const uint32_t since = app_.timer.Read() - change_time_;
  if (previous_ >= 0 && previous_ != kExit && previous_ != item_ && since < kFadeStepMicros * kFadeSteps)
    draw_item(previous_, 2 - static_cast<int>(since / kFadeStepMicros));
  // Drawn after the plates and before the pointer, so the dialog covers the items and the pointer
  // covers both.
  if (active_) active_->Draw();
  app_.graphics->DrawSprite(pointer_, app_.mouse_x, app_.mouse_y);
  app_.display->Flip(platform::RetraceWait::kYes);
}

StageId OptionStage::Open(int item) {
  focus_decide_.Play();
  // Latency has its own stage and no dialog, so it must leave before dialogs_ is indexed.
  if (item == kLatency) return STAGE_CALIBRATE;
  active_ = dialogs_[static_cast<size_t>(item)].get();
  // Must precede the first Draw or input of the dialog, since it loads the sprites and takes the
  // values to restore.
  active_->Prepare();
  return STAGE_STAY;
}

void OptionStage::MoveTo(int item) {
  // Saved before item_ is overwritten; together with the time below it drives the fade in Draw.
  previous_ = item_;
  item_ = static_cast<int16_t>(item);
  change_time_ = app_.timer.Read();
  if (item == kExit) mouse_over_.Play();
  else focus_move_.Play();
}

StageId OptionStage::OnKeyDown(uint32_t message) {
  if (active_) {
    // Only the dialog closes, even on Esc; it takes another Esc to leave the screen.
    if (active_->OnKeyDown(message)) active_ = nullptr;
    return STAGE_STAY;
  }
  switch (message) {
    case dialog_key::kEscape: return STAGE_MAIN_MENU;
    case dialog_key::kEnter:
      if (item_ == kExit) {
        mouse_decide_.Play();
        return STAGE_MAIN_MENU;
      }
      return Open(item_);
    case dialog_key::kUp:
      if (item_ != 0) MoveTo(item_ - 1);
      return STAGE_STAY;
    case dialog_key::kDown:
      if (item_ != kExit) MoveTo(item_ + 1);
      return STAGE_STAY;
    default: return STAGE_STAY;
  }
}

bool OptionStage::OnControl(const platform::ControllerInfo& device, platform::Control control) {
  // Without a dialog the answer is false and the control is left to the caller.
  return active_ && active_->OnControl(device, control);
}

StageId OptionStage::OnMouseDown(const platform::InputEvent& event) {
  if (active_) {
    // A click outside the dialog is swallowed: it neither closes it nor reaches the items behind.
    if (active_->Contains(event.x, event.y) && active_->OnMouseDown(event)) active_ = nullptr;
    return STAGE_STAY;
  }
  const int hit = HitTest(event.x, event.y);
  if (hit == kExit) {
    mouse_decide_.Play();
    return STAGE_MAIN_MENU;
  }
  // A click opens the item hit without a call to MoveTo; lighting it is left to the mouse
  // movement.
  return hit >= 0 ? Open(hit) : STAGE_STAY;
}

void OptionStage::OnMouseMove(const platform::InputEvent& event) {
  if (active_) {
    if (active_->Contains(event.x, event.y)) active_->OnMouseMove(event);
    return;
  }
  const int hit = HitTest(event.x, event.y);
  // Between the items the last one stays lit, and moving within one item does not restart its fade
  // or sound.
  if (hit >= 0 && hit != item_) MoveTo(hit);
}

void OptionStage::Leave() {
  focus_move_.Unload();
  focus_decide_.Unload();
  // The dialogs themselves and their two sounds outlive the visit; only the pictures are given up.
  for (auto& dialog : dialogs_) dialog->ReleaseSprites();
  active_ = nullptr;
  TamStage::Leave();
}

void OptionStage::ApplyVolume() {
  TamStage::ApplyVolume();
  // Without a sound engine the sounds are simply set to 100.
  const double volume = app_.sound ? app_.sound->Volume() : 100;
  for (CWaveSound* s : {&focus_move_, &focus_decide_, &dialog_sounds_.hover, &dialog_sounds_.click}) s->SetVolume(volume);
}

}  // namespace tam
