/*
 * Runs the speed and volume dialogs, which change the live setting at once instead of a working
 * copy. Prepare must run at each opening: it records the value that Cancel and Esc go back to and
 * places the gauge. Input handlers change the setting, then read it back to move the gauge edge
 * that Draw uses, and return true when the dialog is to close.
 */
#include "options/gauge_dialogs.h"

#include <cstdio>

#include "options/dialog_captions.h"
#include "shell/app.h"
#include "song/tam_music.h"
#include "sound/ear_ds.h"

namespace tam {
namespace {

// Loads a dialog's background, its highlights "<prefix>%d.bmp" and the gauge.
void LoadGaugeSprites(App& app, const char* background, const char* prefix, Sprite*& back,
                      std::array<Sprite*, 4>& highlights, Sprite*& gauge) {
  back = app.graphics->AddOpaque(app.LoadPackBitmap(background));
  for (size_t i = 0; i < highlights.size(); ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "%s%zu.bmp", prefix, i);
    highlights[i] = app.graphics->AddTransparent(app.LoadPackBitmap(name), 0);
  }
  gauge = app.graphics->AddOpaque(app.LoadPackBitmap("option_guage.bmp"));
}

}  // namespace

// In the order of the Button enum; the same index picks the highlight picture and is what HitTest
// answers.
const std::array<platform::Rect, VDLgSpeed::kButtonCount> VDLgSpeed::kButtons = {{
    {212, 154, 228, 172}, {423, 154, 439, 172}, {232, 149, 325, 177}, {327, 149, 421, 177}}};

int VDLgSpeed::Value() const { return app_.settings.speed; }

void VDLgSpeed::Prepare() {
  focus_ = -1;
  // Taken before any input can change the speed, as the value to restore.
  saved_ = Value();
  edge_ = GaugeEdge(Value());
  if (!loaded_) LoadGaugeSprites(app_, "option_speed.bmp", "option_speed_btn", background_, highlights_, gauge_);
  loaded_ = true;
}

void VDLgSpeed::Draw() {
  DrawFrame(highlights_.data(), kButtons.data(), kButtonCount, focus_);
  DrawGauge(gauge_, kGauge, edge_);
  DrawCaption(dialog_caption::kSpeed.text, dialog_caption::kSpeed.plate);
}

bool VDLgSpeed::OnKeyDown(uint32_t message) {
  switch (message) {
    case dialog_key::kEnter: return true;
    case dialog_key::kEscape:
      app_.music->SetSpeed(saved_);
      edge_ = GaugeEdge(Value());
      return true;
    // Left and the slower arrow share SpeedUp because the stored value runs against the speed
    // shown: 3 shows as 10, 12 as 1.
    case dialog_key::kLeft: app_.music->SpeedUp(); break;
    case dialog_key::kRight: app_.music->SpeedDown(); break;
    default: return false;
  }
  // Read back from the settings, so the gauge shows the speed in force and not the one asked for.
  edge_ = GaugeEdge(Value());
  return false;
}

bool VDLgSpeed::OnMouseDown(const platform::InputEvent& event) {
  bool close = false;
  switch (HitTest(kButtons.data(), kButtonCount, event.x, event.y)) {
    case kSlower: app_.music->SpeedUp(); break;
    case kFaster: app_.music->SpeedDown(); break;
    case kCancel:
      sounds_.click.Play();
      app_.music->SetSpeed(saved_);
      close = true;
      break;
    case kOk:
      sounds_.click.Play();
      close = true;
      break;
    default:
      // Reached only when no button is hit. A click at x = 300 gives 15 - 1066 / 216 = 11, whose
      // edge is then drawn at 301.
      if (kGauge.Contains(event.x, event.y)) app_.music->SetSpeed(SpeedAt(event.x));
      break;
  }
  edge_ = GaugeEdge(Value());
  return close;
}

void VDLgSpeed::OnMouseMove(const platform::InputEvent& event) {
  const int hit = HitTest(kButtons.data(), kButtonCount, event.x, event.y);
  // A miss is not passed on, so the last button hovered keeps its highlight.
  if (hit >= 0) Hover(focus_, hit);
}

const std::array<platform::Rect, VDLgVolume::kButtonCount> VDLgVolume::kButtons = {{
    {279, 219, 295, 237}, {491, 219, 507, 237}, {300, 213, 393, 241}, {396, 213, 490, 241}}};

// Without a sound engine the volume reads as 0 and Step changes nothing, so the dialog still opens
// and closes.
int VDLgVolume::Volume() const { return app_.sound ? app_.sound->MasterVolume() : 0; }

void VDLgVolume::Step(int step) {
  if (app_.sound) app_.sound->ChangeVolume(step);
  // Follows the volume the engine reports after the step, not the sum of the old one and the step.
  edge_ = GaugeEdge(Volume());
}

void VDLgVolume::Prepare() {
  focus_ = -1;
  saved_ = Volume();
  edge_ = GaugeEdge(Volume());
  if (!loaded_) LoadGaugeSprites(app_, "option_volume.bmp", "option_vol_btn", background_, highlights_, gauge_);
  loaded_ = true;
}

void VDLgVolume::Draw() {
  DrawFrame(highlights_.data(), kButtons.data(), kButtonCount, focus_);
  DrawGauge(gauge_, kGauge, edge_);
  DrawCaption(dialog_caption::kVolume.text, dialog_caption::kVolume.plate);
}

bool VDLgVolume::OnKeyDown(uint32_t message) {
  switch (message) {
    case dialog_key::kEnter: return true;
    // Restoring is a step too: opened at 70 and now at 85, it steps by -15.
    case dialog_key::kEscape: Step(saved_ - Volume()); return true;
    case dialog_key::kLeft: Step(-5); return false;
    case dialog_key::kRight: Step(+5); return false;
    default: return false;
  }
}

bool VDLgVolume::OnMouseDown(const platform::InputEvent& event) {
  switch (HitTest(kButtons.data(), kButtonCount, event.x, event.y)) {
    case kDown: Step(-5); return false;
    case kUp: Step(+5); return false;
    case kCancel:
      sounds_.click.Play();
      Step(saved_ - Volume());
      return true;
    case kOk: sounds_.click.Play(); return true;
    // The wanted volume becomes a step from the present one: x = 394 gives 5 * (2268 / 216) = 50,
    // so from 70 the step is -20.
    default:
      // The gauge sets the volume where it is clicked, heard at once with its step sound.
      if (kGauge.Contains(event.x, event.y)) Step(VolumeAt(event.x) - Volume());
      return false;
  }
}

void VDLgVolume::OnMouseMove(const platform::InputEvent& event) {
  const int hit = HitTest(kButtons.data(), kButtonCount, event.x, event.y);
  if (hit >= 0) Hover(focus_, hit);
}

}  // namespace tam
