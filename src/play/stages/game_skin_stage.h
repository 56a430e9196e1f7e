#pragma once
#include <array>
#include <string>
#include <vector>

#include "play/stages/game_stage.h"

namespace tam {

// The play screen of our own songs built from pictures a player can replace: the background,
// one beam a lane and the note and hold pictures of the skin folder, on a taller note field,
// without panel, texts or judgement display. Play, keys and the song end are the game stage's.
class GameSkinStage : public GameStage {
 public:
  explicit GameSkinStage(App& app);
  void DrawPage() override;
  // Escape and End as on the game screen; F1, F5, F6 and F12 do nothing; the others as there.
  StageId OnKeyDown(uint32_t message) override;
  // Losing the focus does not end this screen.
  StageId OnActivate(int code) override { (void)code; return STAGE_STAY; }

  // The folders the pictures of the last Enter were looked for in, in that order (each ends
  // with '/').
  const std::vector<std::string>& SkinFoldersInUse() const { return folders_; }

 protected:
  void LoadScreen() override;
  const NoteFieldLayout& FieldLayout() const override { return kSkinFieldLayout; }
  // The skin's pictures have their own palette: the pause shows as text.
  PracticeBar::Pictures PracticePictures() const override { return PracticeBar::Pictures::kNo; }

 private:
  std::vector<std::string> folders_;
  Sprite* background_ = nullptr;
  uint8_t blank_ = 0;  // the palette's black, shown where there is no background
  std::array<Sprite*, 7> beams_{};
  std::array<Sprite*, 16> notes_{};
  std::array<Sprite*, 16> hold_bodies_{};
};

}  // namespace tam
