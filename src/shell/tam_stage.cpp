/*
 * Supplies what the screens share: the common sounds, the stage clock, the volume and the palette
 * fade-in. Enter and Leave bracket a visit, while the common sounds live as long as the stage
 * object. A fade starts with BeginFadeIn and is carried on by StepFadeIn from the stage's Draw;
 * its state lies partly in App, so only one fade can run at a time.
 */
#include "shell/tam_stage.h"

#include "platform/trace.h"
#include "shell/app.h"
#include "sound/ear_ds.h"

namespace tam {

TamStage::TamStage(App& app) : app_(app) {
  struct Common {
    CWaveSound* sound;
    const char* file;
  };
  const Common common[] = {
      {&mouse_over_, "common_mouse_on.wav"},     {&mouse_decide_, "common_mouse_decide.wav"},
      {&speed_up_, "common_Speed_Up.wav"},       {&speed_down_, "common_Speed_down.wav"},
      {&volume_up_, "common_volume_Up.wav"},     {&volume_down_, "common_volume_down.wav"},
      {&main_decide_, "Main_cd_decide.wav"},     {&list_decide_, "Select_list_decide.wav"},
  };
  // Eight sounds are loaded here; bgm_, the ninth, is left to the derived stage.
  for (const Common& c : common) c.sound->Load(ProgramFile(std::string("Common/wav/") + c.file), false, false);
}

TamStage::~TamStage() { platform::Trace("TamStage Destruct\n"); }

std::string TamStage::ProgramFile(const std::string& relative) const { return app_.program_dir + relative; }

void TamStage::Enter() {
  start_time_ = app_.timer.Read();
  elapsed_ = 0;
  entered_ = 1;
  ApplyVolume();
}

void TamStage::Leave() {
  bgm_.Unload();
  app_.timer.Stop();
  app_.timer.Start();
}

void TamStage::ApplyVolume() {
  // Full volume when there is no sound engine.
  const double volume = app_.sound ? app_.sound->Volume() : 100;
  for (CWaveSound* s : {&mouse_over_, &mouse_decide_, &speed_up_, &speed_down_, &volume_up_, &volume_down_, &bgm_,
                        &main_decide_, &list_decide_})
    s->SetVolume(volume);
}

void TamStage::UpdateElapsed() {
  const uint32_t now = app_.timer.Read();
  app_.current_clock = now;
  // The unsigned subtraction comes before the division, so a timer wrap does no harm: start
  // 4294967000 and now 704 give 1000 microseconds, hence 1 ms.
  elapsed_ = static_cast<int32_t>((now - start_time_) / 1000u);
}

StageId TamStage::SharedFrame() {
  Draw();
  bgm_.Poll();
  return STAGE_STAY;
}

void TamStage::BeginFadeIn() {
  fading_in_ = true;
  app_.fade_level = 0;
  app_.fade_time = app_.timer.Read();
  // The target must be saved before the display palette is scaled to black.
  app_.fade_palette = app_.display->GetPalette();
  app_.display->SetPalette(platform::ScalePalette(app_.fade_palette, 0));
  app_.display->RealizePalette(platform::RetraceWait::kNo);
}

// Writes the level first and raises it afterwards. With an increment of 10 the first step writes 0
// and the 26th writes 250; the level is then 260, so the same call writes 255 and ends the fade.
void TamStage::StepFadeIn(uint32_t step_micros, int increment) {
  if (!fading_in_) return;
  const uint32_t now = app_.timer.Read();
  if (now - app_.fade_time <= step_micros) return;
  app_.display->SetPalette(platform::ScalePalette(app_.fade_palette, app_.fade_level));
  app_.display->RealizePalette(platform::RetraceWait::kNo);
  app_.fade_level += increment;
  app_.fade_time = now;
  if (app_.fade_level >= 256) {
    app_.display->SetPalette(platform::ScalePalette(app_.fade_palette, 255));
    app_.display->RealizePalette(platform::RetraceWait::kNo);
    fading_in_ = false;
  }
}

}  // namespace tam
