#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/controller_map.h"
#include "platform/input_event.h"
#include "shell/stage_id.h"
#include "sound/wave_sound.h"

namespace tam {

class App;
class PadReceiver;

// The base of every screen. The shell forwards input, frames and focus changes to the current
// stage; a handler that answers a non-zero StageId makes the shell change stages at once.
class TamStage {
 public:
  // Loads the common sounds from Common/wav below the program directory.
  explicit TamStage(App& app);
  virtual ~TamStage();
  TamStage(const TamStage&) = delete;
  TamStage& operator=(const TamStage&) = delete;

  // Renders the whole screen into the back page and flips with a retrace wait.
  virtual void Draw() {}
  // Called once after construction; false ends the program with the stage's numbered text.
  virtual bool Create() { return true; }
  virtual StageId OnKeyDown(uint32_t message) { (void)message; return STAGE_STAY; }
  virtual StageId OnKeyUp(uint32_t message) { (void)message; return STAGE_STAY; }
  // Start time := now, elapsed := 0, entered := 1, then ApplyVolume. Derived stages load
  // their own things first and call this last.
  virtual void Enter();
  virtual StageId Frame() { return STAGE_STAY; }
  // Releases the background music and restarts the timer. Derived stages release their own
  // things first and call this last.
  virtual void Leave();
  virtual StageId OnMouseDown(const platform::InputEvent& event) { (void)event; return STAGE_STAY; }
  virtual void OnMouseUp(const platform::InputEvent& event) { (void)event; }
  virtual void OnMouseMove(const platform::InputEvent& event) { (void)event; }
  // Sets the volume of the nine common sounds to the sound engine's volume.
  virtual void ApplyVolume();
  // A key went down or up, told as soon as its event is read (also between frames, for a stage
  // that wants keys at once); the key-down message still follows through OnKeyDown.
  virtual void OnKeyState(const platform::InputEvent& event, int virtual_key, bool down) {
    (void)event;
    (void)virtual_key;
    (void)down;
  }
  // True: the stage hears keys while its frames wait for the retrace, not only between frames.
  virtual bool WantsKeysAtOnce() const { return false; }
  // True while the stage has work running off the frame loop that a script may wait for (a
  // ranking send).
  virtual bool WorkInFlight() const { return false; }
  // While a frame waits: the moment (the App clock's microseconds) at which the stage next has
  // something of its own to do at its time, such as the demonstration player's next key; none:
  // nothing. A moment that has come is carried out by RunTimedActions.
  virtual std::optional<uint64_t> NextTimedAction() { return std::nullopt; }
  // While a frame waits, whenever the App wakes: does what is due by now.
  virtual void RunTimedActions() {}
  // A game controller's control went down, told as soon as its event is read and before it plays
  // a lane or gives a key: true when the stage takes it for itself (the key dialog binds it).
  virtual bool OnControl(const platform::ControllerInfo& device, platform::Control control) {
    (void)device;
    (void)control;
    return false;
  }
  // What a game controller's controls do on this screen: play the lanes (a game, the
  // calibration; with the lane of a chart's turntable) or, by default, give the menu keys.
  virtual platform::ControlScreen ControlsHere() const { return {}; }
  // A lane pressed or let go on a game controller, told as soon as its event is read (the App's
  // controller lane holds have the new state already).
  virtual void OnControllerLane(const platform::InputEvent& event, int lane, bool down) {
    (void)event;
    (void)lane;
    (void)down;
  }
  virtual void OnPadKeyDown(int key) { (void)key; }
  virtual void OnPadKeyUp(int key) { (void)key; }
  // The play state the music keyboard plays in direct mode (game stages), or nullptr.
  virtual PadReceiver* PadPlay() { return nullptr; }
  // 1 = focus lost, 2 = focus regained.
  virtual StageId OnActivate(int code) { (void)code; return STAGE_STAY; }

  // now := timer; current clock := now; elapsed := (now - start time) / 1000.
  void UpdateElapsed();

  // The common sounds, for the sound engine (volume) and the song object (speed).
  CWaveSound& VolumeUpSound() { return volume_up_; }
  CWaveSound& VolumeDownSound() { return volume_down_; }
  CWaveSound& SpeedUpSound() { return speed_up_; }
  CWaveSound& SpeedDownSound() { return speed_down_; }

  uint32_t StartTime() const { return start_time_; }
  int32_t Elapsed() const { return elapsed_; }
  int16_t Cursor() const { return cursor_; }

 protected:
  // The frame of the menu-like stages: Draw, keep the background music streaming, stay.
  StageId SharedFrame();
  // Starts the palette fade-in from black with the palette now written to the display.
  void BeginFadeIn();
  // One fade-in step in Draw when more than `step_micros` have passed; clears fading_in_ at the end.
  void StepFadeIn(uint32_t step_micros, int increment);
  // The path of a file below the program directory, e.g. CommonPath("Common/wav/x.wav").
  std::string ProgramFile(const std::string& relative) const;

  App& app_;
  uint32_t start_time_ = 0;
  int32_t elapsed_ = 0;
  int32_t entered_ = 0;
  int16_t cursor_ = 0;
  int16_t text_color_ = 0;
  bool fading_in_ = false;
  CWaveSound mouse_over_;
  CWaveSound mouse_decide_;
  CWaveSound speed_up_;
  CWaveSound speed_down_;
  CWaveSound volume_up_;
  CWaveSound volume_down_;
  CWaveSound bgm_;
  CWaveSound main_decide_;
  CWaveSound list_decide_;
};

}  // namespace tam
