#pragma once
#include <array>

#include "gfx/graphic_manager.h"
#include "platform/surface.h"
#include "shell/tam_stage.h"

namespace tam {

// The main menu: five buttons over the background, selected by keys or the mouse, with a
// rippling outline around the selected one.
class MainMenuStage : public TamStage {
 public:
  static constexpr int kButtonCount = 5;
  static constexpr uint32_t kRippleStepMicros = 35'000;
  static constexpr uint8_t kTextColor = 226;

  struct Button {
    int highlight_x;
    int highlight_y;
    platform::Rect hit;
    StageId result;
    uint32_t key;
  };
  static const std::array<Button, kButtonCount> kButtons;
  static const std::array<uint8_t, 15> kRippleOuterColors;
  static const std::array<uint8_t, 15> kRippleLogoColors;

  struct Ripple {
    platform::Rect rect;
    int step = 0;
    bool active = false;
  };

  explicit MainMenuStage(App& app) : TamStage(app) {}
  bool Create() override;
  void Enter() override;
  StageId Frame() override { return SharedFrame(); }
  void Draw() override;
  StageId OnKeyDown(uint32_t message) override;
  void OnMouseMove(const platform::InputEvent& event) override;
  StageId OnMouseDown(const platform::InputEvent& event) override;
  void Leave() override;
  void ApplyVolume() override;

  int Selected() const { return cursor_; }
  const Ripple& RippleA() const { return ripple_a_; }
  const Ripple& RippleB() const { return ripple_b_; }
  // The index of the first hit rectangle that holds (x, y), or -1.
  static int HitTest(int x, int y);
  // One ripple step (35 ms): both active ripples grow by a pixel on every side.
  void AdvanceRipples();

 private:
  void RestartRipple();
  void Select(int index);  // move sound, select, restart the ripple
  StageId Activate(int index) const { return kButtons[index].result; }

  uint32_t last_ripple_time_ = 0;
  Ripple ripple_a_;
  Ripple ripple_b_;
  Sprite* logo_ = nullptr;
  Sprite* logo2_ = nullptr;
  Sprite* logo3_ = nullptr;
  Sprite* background_ = nullptr;
  Sprite* cursor_sprite_ = nullptr;
  std::array<Sprite*, kButtonCount> highlights_{};
  CWaveSound move_sound_;
  bool first_frame_traced_ = false;  // "Main menu: first frame presented" (start-up measures)
};

}  // namespace tam
