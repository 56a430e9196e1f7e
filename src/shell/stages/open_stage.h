#pragma once
#include <array>

#include "gfx/graphic_manager.h"
#include "platform/palette.h"
#include "shell/tam_stage.h"

namespace tam {

// The opening: a 40-frame logo animation, then the company logo fading in and out, then the
// main menu. Any key or click skips it.
class OpenStage : public TamStage {
 public:
  static constexpr int kFrameCount = 40;
  static constexpr uint32_t kFrameMicros = 100'000;

  explicit OpenStage(App& app) : TamStage(app) {}
  void Enter() override;
  StageId Frame() override;
  void Draw() override;
  StageId OnKeyDown(uint32_t) override { return STAGE_MAIN_MENU; }
  StageId OnMouseDown(const platform::InputEvent&) override { return STAGE_MAIN_MENU; }
  void ApplyVolume() override {}

  int Phase() const { return phase_; }
  int FrameIndex() const { return frame_index_; }

 private:
  void EnterPhase0();
  void EnterPhase1();
  void AnimationStep();
  void CompanyLogoStep();
  // Fades the palette out in place, one step of -10 every 100 ms with a retrace wait;
  // `reread` takes the display palette again before every step (the steps then compound).
  void FadeOutInPlace(bool reread);
  void BlackScreen();
  // Frame `index` (0-based) of the animation, read from the pack; its sprite, read on first use.
  platform::Bitmap LoadFrame(int index);
  Sprite* FrameSprite(int index);

  bool first_frame_traced_ = false;  // "Opening: first frame presented" (start-up measures)
  bool fading_in_logo_ = false;
  uint32_t frame_time_ = 0;
  int16_t frame_index_ = 0;
  int16_t phase_ = 0;
  std::array<Sprite*, kFrameCount> frames_{};
  Sprite* company_logo_ = nullptr;
  platform::Palette logo_palette_{};
  platform::Palette company_palette_{};
};

}  // namespace tam
