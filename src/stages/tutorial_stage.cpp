/*
 * Turns the time since a scene began into sound and pictures. Frame asks the script for the
 * scene's state at that time, copies it into the stage's fields, plays a due click and calls Draw,
 * which paints from those fields. When the scene is over, Frame moves the scene number on before
 * it answers, because the next Enter picks its pictures by that number. The tune is started in
 * scene 0 and fed while music plays, so it carries on across scenes until the demonstration ends.
 */
#include "stages/tutorial_stage.h"

#include <cstdio>

#include "platform/trace.h"
#include "play/lane_keys.h"
#include "play/stages/game_screen.h"
#include "shell/app.h"
#include "sound/ear_ds.h"
#include "stages/tutorial_keys.h"

namespace tam {
namespace {

constexpr uint8_t kPointerKey = 255;
constexpr tutorial::Point kCaptionRight{347, 332};
constexpr tutorial::Point kCaptionLeft{30, 332};

}  // namespace

bool TutorialStage::Create() {
  scene_ = 0;
  return true;
}

// The format takes one number: "TUT_EVENT_2%02d.bmp" with 3 gives TUT_EVENT_203.bmp.
std::string TutorialStage::Name(const char* format, int n) {
  char name[64];
  std::snprintf(name, sizeof name, format, n);
  return name;
}

// With a key, pixels of that palette index are transparent. The bitmap's palette is not given to
// the display here: Enter takes the scene's palette from one picture.
Sprite* TutorialStage::Load(const std::string& name, std::optional<uint8_t> key) {
  platform::Bitmap bitmap = app_.LoadPackBitmap(name);
  return key ? app_.graphics->AddTransparent(std::move(bitmap), *key) : app_.graphics->AddOpaque(std::move(bitmap));
}

void TutorialStage::Enter() {
  // The old scene's sprites go first, and the lists pointing to them are emptied below. Scenes 0
  // and 5 to 7 load no pointer picture and leave pointer_sprite_ as it was, so Draw must not draw
  // the pointer in them.
  app_.graphics->Empty();
  sound_pending_.fill(true);
  clicks_played_ = 0;
  step_ = 0;
  caption_visible_ = true;
  skip_draw_ = false;
  captions_.clear();
  images_.clear();
  // Scene 1 shows the options screen; without its pictures in the pack it is passed over.
  if (scene_ == 1 && !app_.pack->ExtractToTemp("bgoption.bmp")) {
    platform::Trace("Tutorial: no options screen pictures, scene 1 passed over\n");
    scene_ = 2;
  }
  // Both positions are taken once per scene. The script works out the pointer from a fixed start
  // at every moment; passing in last frame's pointer or the moving mouse instead would shift a
  // glide while it runs.
  mouse_at_enter_ = {app_.mouse_x, app_.mouse_y};
  scene_start_pointer_ = pointer_;
  platform::Palette palette{};
  auto background = [&](const std::string& name) {
    platform::Bitmap bitmap = app_.LoadPackBitmap(name);
    // Copied before the move below, which may leave the bitmap without its contents.
    palette = bitmap.palette;
    background_ = app_.graphics->AddOpaque(std::move(bitmap));
  };
  auto captions = [&](const char* format, int count) {
    for (int i = 0; i < count; ++i) captions_.push_back(Load(Name(format, i)));
  };
  switch (scene_) {
    case 0: {
      platform::Bitmap caption = app_.LoadPackBitmap("TUT_EVENT_101.bmp");
      palette = caption.palette;
      platform::Bitmap black(platform::kScreenWidth, platform::kScreenHeight, 0);
      black.palette = palette;
      background_ = app_.graphics->AddOpaque(std::move(black));
      captions_.push_back(app_.graphics->AddOpaque(std::move(caption)));
      const std::string tune = ProgramFile("Common/Tut_bgm.mid");
      // When music is not ready or the file does not load, the tutorial runs on without its tune.
      if (app_.sound->MusicInitialized() && app_.sound->LoadMusic(tune)) {
        app_.sound->Play();
        if (!tune_.ReadNotes(tune)) platform::Trace("Tutorial: no notes in %s\n", tune.c_str());
      }
      break;
    }
    case 1:
      pointer_sprite_ = Load("option_cursor.bmp", kPointerKey);
      background("bgoption.bmp");
      captions("TUT_EVENT_2%02d.bmp", tutorial::kSceneOneCaptions);
      break;
    case 2:
      pointer_sprite_ = Load("select_cursor.bmp", kPointerKey);
      background("TUT_EVENT_301A.bmp");
      captions("TUT_EVENT_3%02d.bmp", tutorial::kSceneTwoCaptions);
      for (int i = 0; i < tutorial::kSceneTwoImages; ++i) images_.push_back(Load(Name("TUT_EVENT_3i%02d.bmp", i)));
      break;
    case 3:
      pointer_sprite_ = Load("select_cursor.bmp", kPointerKey);
      background("TUT_EVENT_401a.bmp");
      captions_.push_back(Load("TUT_EVENT_401.bmp"));
      break;
    case 4:
      pointer_sprite_ = Load("select_cursor.bmp", kPointerKey);
      background("TUT_EVENT_501a.bmp");
      captions("TUT_EVENT_5%02d.bmp", tutorial::kSceneFourCaptions);
      break;
    default: {
      // Scenes 5 to 7 share one naming pattern, numbered one above the scene: scene 5 loads
      // TUT_EVENT_601a.bmp and TUT_EVENT_601.bmp.
      background(Name("TUT_EVENT_%d01a.bmp", scene_ + 1));
      captions_.push_back(Load(Name("TUT_EVENT_%d01.bmp", scene_ + 1)));
      break;
    }
  }
  app_.display->SetPalette(palette);
  app_.display->RealizePalette(platform::RetraceWait::kNo);
  BeginFadeIn();
  TamStage::Enter();
}

StageId TutorialStage::Frame() {
  UpdateElapsed();
  if (app_.sound->MusicPlaying()) {
    // The notes must be topped up frame by frame, since Feed sends only those within its
    // look-ahead of the song clock. The music reports have no use here and are dropped.
    tune_.Feed(*app_.sound, app_.sound->SongClock());
    app_.sound->DrainMusicReports([](const MusicReport&) {});
  }
  const tutorial::SceneState state =
      tutorial::StateAt(scene_, elapsed_, scene_start_pointer_, mouse_at_enter_);
  step_ = static_cast<int16_t>(state.step);
  pointer_ = state.pointer;
  caption_visible_ = state.caption_visible;
  skip_draw_ = state.skip_draw;
  // A step lasts many frames, so its flag is cleared once its click has sounded. The size test
  // keeps step_ inside the 64 flags.
  if (scene_ == 2 && !skip_draw_ && !state.over && step_ < static_cast<int>(sound_pending_.size())) {
    const int click = tutorial::SceneTwoStep(step_).click;
    if (click >= 0 && sound_pending_[step_]) {
      (click == 2 ? mouse_over_ : mouse_decide_).Play();
      sound_pending_[step_] = false;
      ++clicks_played_;
    }
  }
  if (!skip_draw_ && !state.over) {
    Draw();
  } else if (skip_draw_) {
    // Nothing is drawn in the gap after a mark; the screen keeps its last page and the loop
    // still waits for the retrace instead of spinning.
    app_.display->RealizePalette(platform::RetraceWait::kYes);
  }
  if (!state.over) return STAGE_STAY;
  step_ = 0;
  if (scene_ == tutorial::kSceneCount - 1) return EndDemonstration();
  ++scene_;
  return STAGE_TUTORIAL;
}

void TutorialStage::Draw() {
  StepFadeIn(1000, 10);
  GraphicManager& g = *app_.graphics;
  g.DrawSprite(background_, 0, 0);
  auto pointer = [&] { g.DrawSprite(pointer_sprite_, pointer_.x, pointer_.y); };
  key_names_shown_.clear();
  auto caption = [&](int index, tutorial::Point at) {
    if (index >= 0 && index < static_cast<int>(captions_.size())) g.DrawSprite(captions_[index], at.x, at.y);
    if (scene_ == 1 && index == tutorial::kPlayKeysCaption) DrawKeycapNames(at, tutorial::kPlayKeysKeycapTop);
    if (scene_ == 4 && index == tutorial::kTheKeysCaption) DrawKeycapNames(at, tutorial::kTheKeysKeycapTop);
  };
  switch (scene_) {
    case 0: caption(0, {189, 182}); break;
    case 1:
      pointer();
      if (caption_visible_) caption(step_, kCaptionRight);
      break;
    case 2:
      for (const tutorial::Draw& d : tutorial::SceneTwoStep(step_).draws) {
        if (d.kind == tutorial::Draw::Kind::kCaption)
          caption(d.index, d.at);
        else if (d.index < static_cast<int>(images_.size()))
          g.DrawSprite(images_[d.index], d.at.x, d.at.y);
      }
      pointer();
      break;
    case 3:
      if (step_ == 1) caption(0, kCaptionLeft);
      pointer();
      break;
    case 4:
      DrawLaneKeyNames(app_, app_.Dc());
      // Odd steps show a caption, even steps only the screen and the pointer: step 1 shows caption
      // 0, step 5 caption 2 and step 15 caption 7, the last one loaded.
      if (step_ % 2 == 1) caption(step_ / 2, kCaptionRight);
      pointer();
      break;
    default:
      // Scene 5 plays along on the play screen.
      if (scene_ == 5) DrawLaneKeyNames(app_, app_.Dc());
      if (step_ == 1) caption(0, kCaptionLeft);
      break;
  }
  app_.display->Flip(platform::RetraceWait::kYes);
}

void TutorialStage::DrawKeycapNames(tutorial::Point caption, int keycap_top) {
  const platform::PaletteEntry& e = app_.display->GetPalette()[platform::NearestPaletteIndex(
      app_.display->GetPalette(), tutorial::kKeycapInkRed, tutorial::kKeycapInkGreen, tutorial::kKeycapInkBlue, 1)];
  // Packed with red in the lowest byte: an exact match for the ink would give 0x0a1424.
  const uint32_t ink = uint32_t{e.red} | (uint32_t{e.green} << 8) | (uint32_t{e.blue} << 16);
  TextFont& font = *app_.small_font;
  font.BeginText();
  font.SetTextAlignment(kTextAlignCenter);
  for (int lane = 0; lane < kLaneCount; ++lane) {
    const platform::Rect cap = tutorial::KeycapRect(lane, keycap_top);
    const std::string name = KeyLabel(app_.settings.lane_keys[static_cast<size_t>(lane)]);
    // Centred on the cap, its middle on the cap's middle.
    const int centre_x = caption.x + (cap.left + cap.right) / 2;
    // A face 12 pixels high on the 20-pixel cap starts (20 - 12) / 2 - 1 = 3 pixels below the
    // cap's top.
    const int top = caption.y + cap.top + (tutorial::kKeycapHeight - font.FacePixels(0)) / 2 - 1;
    font.SetTextClip({caption.x + cap.left, caption.y + cap.top, caption.x + cap.right, caption.y + cap.bottom});
    key_names_shown_.push_back(font.PrintFitted(centre_x, top, ink, name, tutorial::kKeycapWidth - 4).text);
  }
  font.EndText();
}

// Without these resets a second run would start in the scene where this one stopped, with the
// pointer left there, and the tune's notes would be timed for a later pass.
StageId TutorialStage::EndDemonstration() {
  scene_ = 0;
  step_ = 0;
  pointer_ = scene_start_pointer_ = {320, 240};
  app_.sound->Stop();
  tune_.Rewind();
  return STAGE_MAIN_MENU;
}

StageId TutorialStage::OnKeyDown(uint32_t) { return EndDemonstration(); }

StageId TutorialStage::OnMouseDown(const platform::InputEvent&) { return EndDemonstration(); }

}  // namespace tam
