#pragma once
#include <mutex>
#include <optional>
#include <vector>

#include "shell/tam_stage.h"

namespace tam {

// The latency calibration (--calibrate): the first lane key starts a steady click through the
// audio stream (a wood block on every beat at 120 beats per minute, the first one second after
// that key); the player taps any lane key (or a controller key) with the clicks; after the
// last click the median of the taps' offsets from their clicks becomes the latency setting
// (milliseconds, -500..500) and the program ends, saving it. Escape ends without a change.
// Taps are timed when their key event is read, as presses in a game are.
class CalibrationStage : public TamStage {
 public:
  static constexpr int kClicks = 16;
  static constexpr int kBpm = 120;
  static constexpr int kMinTaps = 4;          // fewer taps store nothing
  static constexpr int32_t kLeadInTicks = 1536;  // from the starting key to the first click

  explicit CalibrationStage(App& app) : TamStage(app) {}
  // The music stopped, the tempo 120, no taps yet; the instructions on screen.
  void Enter() override;
  // After the last click (one beat more), the result is stored and the program ends.
  StageId Frame() override;
  void Draw() override;
  StageId OnKeyDown(uint32_t message) override;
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

 private:
  // A lane or controller key went down now.
  void Tap();
  // Music time now as the player hears it (the device's output latency taken off), in ticks.
  double HeardMusicTime();
  void Finish();

  std::mutex mutex_;  // the taps and the start, shared with the controller thread
  bool started_ = false;
  double first_click_ = 0.0;  // music time of the first click
  std::vector<double> taps_;  // heard music time of each tap after the start
  std::optional<int> result_;
  std::string message_;
};

}  // namespace tam
