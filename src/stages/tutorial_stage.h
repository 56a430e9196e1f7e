#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "gfx/graphic_manager.h"
#include "shell/tam_stage.h"
#include "stages/tutorial_script.h"
#include "stages/tutorial_tune.h"

namespace tam {

// The self-running tutorial: eight scenes (a title, the options, the select, loading, play and
// result screens, the end), each a background with captions that follow a fixed script of
// times and, in some, a simulated pointer that glides and clicks. Its MIDI tune plays through
// the performance from the first scene to the last. Each scene is one Enter of this stage: a
// finished scene answers STAGE_TUTORIAL, so the shell fades out and enters the next one. Any
// key or click ends the demonstration.
class TutorialStage : public TamStage {
 public:
  explicit TutorialStage(App& app) : TamStage(app) {}
  // Scene 0; true.
  bool Create() override;
  // Loads the current scene's pictures (scene 0 also starts the tune) and starts the fade-in.
  void Enter() override;
  // The script of the current scene; a finished scene answers STAGE_TUTORIAL, or
  // STAGE_MAIN_MENU after the last one (the tune stops).
  StageId Frame() override;
  // Fade-in step, background, the scene's captions, images and pointer; page flip.
  void Draw() override;
  // Any key ends the demonstration: scene 0, the tune stops, back to the main menu.
  StageId OnKeyDown(uint32_t message) override;
  // Any click ends it the same way.
  StageId OnMouseDown(const platform::InputEvent& event) override;

  int Scene() const { return scene_; }
  int Step() const { return step_; }
  tutorial::Point Pointer() const { return pointer_; }
  bool CaptionVisible() const { return caption_visible_; }
  bool SkipDraw() const { return skip_draw_; }
  // How many click sounds this scene has played so far (each click once per scene).
  int ClicksPlayed() const { return clicks_played_; }
  // The names the last frame wrote on the key caps of a caption (the lane keys of the settings),
  // lanes 0 to 6; empty when no such caption was shown.
  const std::vector<std::string>& KeyNamesShown() const { return key_names_shown_; }

 private:
  StageId EndDemonstration();
  static std::string Name(const char* format, int n);
  Sprite* Load(const std::string& name, std::optional<uint8_t> key = std::nullopt);
  // Writes the lane keys' names on the seven key caps of the caption drawn at `caption`.
  void DrawKeycapNames(tutorial::Point caption, int keycap_top);

  int16_t scene_ = 0;
  int16_t step_ = 0;
  tutorial::Point pointer_{320, 240};
  tutorial::Point scene_start_pointer_{320, 240};
  tutorial::Point mouse_at_enter_;
  bool caption_visible_ = true;
  bool skip_draw_ = false;
  std::array<bool, 64> sound_pending_{};
  int clicks_played_ = 0;
  Sprite* background_ = nullptr;
  Sprite* pointer_sprite_ = nullptr;
  std::vector<Sprite*> captions_;
  std::vector<Sprite*> images_;
  TutorialTune tune_;
  std::vector<std::string> key_names_shown_;
};

}  // namespace tam
