#pragma once
#include "gfx/graphic_manager.h"
#include "shell/tam_stage.h"

namespace tam {

// The credits page: one still page of role and name rows over "bgcredit.bmp" while
// "Credit_bgm.wav" loops; any key or click goes back to the main menu.
class CreditStage : public TamStage {
 public:
  static constexpr uint8_t kTextColor = 251;
  static constexpr uint8_t kHeadingColor = 218;

  explicit CreditStage(App& app) : TamStage(app) {}
  // Text colour 251; true.
  bool Create() override;
  // Background and palette, the looping music, the fade-in from black.
  void Enter() override;
  // The page: background, product line, both blocks of rows, the thanks lines; page flip.
  void Draw() override;
  // The shared frame: Draw, keep the music streaming.
  StageId Frame() override { return SharedFrame(); }
  // Any key: back to the main menu.
  StageId OnKeyDown(uint32_t message) override;
  // Any click: back to the main menu.
  StageId OnMouseDown(const platform::InputEvent& event) override;

 private:
  Sprite* background_ = nullptr;
};

}  // namespace tam
