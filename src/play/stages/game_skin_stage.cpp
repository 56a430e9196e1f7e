/*
 * Puts replaceable pictures on the play screen while the base stage keeps running the song, the
 * judging and the lane keys. LoadScreen, called first in Enter, looks the pictures up in the skin
 * folders and fills the sprite members. DrawPage then only reads them, called by the base class's
 * Frame while it holds the play lock.
 */
#include "play/stages/game_skin_stage.h"

#include "platform/palette.h"
#include "play/skin_pictures.h"
#include "select/mascot.h"
#include "shell/app.h"
#include "song/tam_music.h"

namespace tam {
namespace {

constexpr platform::Rect kFullRect{0, 0, platform::kScreenWidth, platform::kScreenHeight};
constexpr int kBeamY = 141;

}  // namespace

GameSkinStage::GameSkinStage(App& app) : GameStage(app) {}

void GameSkinStage::LoadScreen() {
  GraphicManager& g = *app_.graphics;
  g.Empty();
  app_.mascot->SetCurrent(app_.settings.mascot);
  app_.mascot->LoadFrames(g, [this](const std::string& name) { return app_.LoadPackBitmap(name); });

  folders_ = SkinFolders(app_.program_dir, app_.user_data_dir);
  SkinPictures skin = ReadSkinPictures(folders_);
  // Must come before blank_ is looked up below, because that index is searched in the palette the
  // display has by then. Without a skin palette the display keeps its current one.
  if (skin.palette) {
    app_.display->SetPalette(skin.palette->palette);
    app_.display->RealizePalette(platform::RetraceWait::kNo);
  }
  // A picture that no folder holds stays an empty sprite: nothing is drawn for it.
  auto add = [&](std::optional<platform::Bitmap>& picture) -> Sprite* {
    return picture ? g.AddOpaque(std::move(*picture)) : nullptr;
  };
  for (size_t lane = 0; lane < beams_.size(); ++lane) beams_[lane] = add(skin.beams[lane]);
  background_ = add(skin.background);
  // Without a background the page is cleared to black every frame, so nothing leaves a trail.
  blank_ = platform::NearestPaletteIndex(app_.display->GetPalette(), 0, 0, 0);
  for (size_t code = 0; code < notes_.size(); ++code) {
    notes_[code] = add(skin.notes[code]);
    hold_bodies_[code] = add(skin.hold_bodies[code]);
  }
}

void GameSkinStage::DrawPage() {
  GraphicManager& g = *app_.graphics;
  StepFadeIn(1000, 20);
  if (background_) {
    g.DrawSprite(background_, 0, 0);
  } else {
    app_.Dc().SetClip(kFullRect);
    app_.Dc().SetColor(blank_);
    app_.Dc().FillRect(kFullRect);
  }
  const SongTrack& track = *app_.music->human_track;
  // The beams stand 27 pixels apart: lane 0 at x 221, lane 6 at 221 + 162 = 383.
  for (size_t lane = 0; lane < beams_.size(); ++lane)
    if (track.key_down[lane]) g.DrawSprite(beams_[lane], 221 + 27 * static_cast<int>(lane), kBeamY);
  DrawNotes(FieldLayout(), notes_, hold_bodies_);
  DrawPauseSign();
  app_.Dc().SetClip(kFullRect);
}

StageId GameSkinStage::OnKeyDown(uint32_t message) {
  // Caught ahead of the base handler, where F1 and F12 would leave the song and F5 and F6 switch
  // displays this page does not draw.
  switch (message) {
    case 0x3B00:  // F1
    case 0x3F00:  // F5
    case 0x4000:  // F6
    case 0x5800:  // F12
      return STAGE_STAY;
    default: return GameStage::OnKeyDown(message);
  }
}

}  // namespace tam
