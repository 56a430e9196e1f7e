#pragma once
#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gfx/graphic_manager.h"
#include "shell/tam_stage.h"
#include "stages/calibration_layout.h"

namespace tam {

// The latency screen (the options' LATENCY item, and --calibrate): START (or, for the first
// calibration of a visit, a lane key) starts a steady click through the audio stream (a wood
// block on every beat at 120 beats per minute, the first one second after the start); the player
// taps any lane key (or a controller key) with the clicks; after the last click the median of the
// taps' offsets from their clicks becomes the latency setting (milliseconds, -500..500). A lamp
// lights for every click heard and every tap is marked under its click, early or late; the value
// in use is shown, and DEFAULT sets it to 0. Taps are timed when their key event is read, as
// presses in a game are. BACK and Escape stop the clicks and leave without a change: back to the
// options, or, when the run was started for the calibration alone, to the end of the program
// (which a calibration that ended ends too). A later lane key after a calibration (a tap too
// many) starts nothing: START starts the next one.
class CalibrationStage : public TamStage {
 public:
  static constexpr int kClicks = calibration_layout::kLampCount;
  static constexpr int kBpm = 120;
  static constexpr int kMinTaps = 4;          // fewer taps store nothing
  static constexpr int32_t kLeadInTicks = 1536;  // from the start to the first click

  explicit CalibrationStage(App& app) : TamStage(app) {}
  // The stage that leaving goes to: the options (the default), or STAGE_QUIT for --calibrate.
  void SetLeaveTo(StageId stage) { leave_to_ = stage; }
  // The music stopped, the tempo 120, no taps yet; the screen's pictures loaded, START chosen.
  void Enter() override;
  // After the last click (one beat more) the result is stored; the lamps follow the clicks.
  StageId Frame() override;
  void Draw() override;
  // Left and Right (Up and Down) choose a button, Enter presses it, Escape is BACK.
  StageId OnKeyDown(uint32_t message) override;
  StageId OnMouseDown(const platform::InputEvent& event) override;
  void OnMouseMove(const platform::InputEvent& event) override;
  void OnKeyState(const platform::InputEvent& event, int virtual_key, bool down) override;
  bool WantsKeysAtOnce() const override { return true; }
  // A game controller's lane controls tap as the lane keys do.
  platform::ControlScreen ControlsHere() const override { return {.plays_lanes = true}; }
  void OnControllerLane(const platform::InputEvent& event, int lane, bool down) override;
  // Controller thread: a device key taps too.
  void OnPadKeyDown(int key) override;
  void Leave() override;

  // The offset stored by the last calibration that ended with enough taps (milliseconds).
  std::optional<int> Result() const { return result_; }
  // True while the clicks run.
  bool Running();
  // The button chosen by keys or under the pointer.
  int FocusedButton() const { return focus_; }
  // The number of clicks the player has heard in this calibration (all of them once it ended).
  int LampsLit() const { return lamps_lit_; }
  // The line the screen shows: what to do now, or what the last calibration stored.
  std::string Message();

 private:
  // A lane or controller key went down now: starts the clicks, or taps with them.
  void Tap();
  // Schedules the clicks from now on (the caller holds the lock).
  void StartClicksLocked(double engine_now);
  // Music time now as the player hears it (the device's output latency taken off), in ticks.
  double HeardMusicTime();
  void Finish();
  // Carries out button `button`; answers the stage to change to.
  StageId Press(int button);
  // Stops the clicks of a calibration under way (nothing is stored).
  void StopClicks();
  // `button` becomes the focus, with the hover sound when it changes.
  void FocusOn(int button);

  std::mutex mutex_;  // the taps and the start, shared with the controller thread
  bool started_ = false;
  bool lane_key_starts_ = true;  // until the first calibration of this visit ended or stopped
  double first_click_ = 0.0;  // music time of the first click
  std::vector<double> taps_;  // heard music time of each tap after the start
  std::string message_;
  std::optional<int> result_;
  StageId leave_to_ = STAGE_OPTION;
  int focus_ = calibration_layout::kStart;
  int lamps_lit_ = 0;
  Sprite* background_ = nullptr;
  Sprite* pointer_ = nullptr;
  Sprite* lamp_ = nullptr;
  Sprite* tap_mark_ = nullptr;
  std::array<Sprite*, calibration_layout::kButtonCount> highlights_{};
};

}  // namespace tam
