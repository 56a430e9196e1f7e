#pragma once
#include <array>
#include <memory>

#include "options/gauge_dialogs.h"
#include "options/key_dialog.h"
#include "options/midi_port_choice.h"
#include "options/port_dialog.h"
#include "options/rank_host_dialog.h"
#include "options/vdlg.h"
#include "platform/surface.h"
#include "shell/tam_stage.h"

namespace tam {

// The options screen: note speed, volume, MIDI output port, note keys and the ranking server,
// each opening its dialog over the screen, the latency (its own screen, the calibration) and the
// way back to the main menu. Changes are in use at once and the settings store keeps them.
class OptionStage : public TamStage {
 public:
  enum Item { kSpeed, kVolume, kPort, kKeys, kRankServer, kLatency, kExit, kItemCount };
  // The items before kDialogCount open a dialog; LATENCY changes to the latency screen.
  static constexpr int kDialogCount = kLatency;
  // The items with a plate of four pictures (every one but the way back).
  static constexpr int kPlateCount = kExit;
  static const std::array<platform::Rect, kItemCount> kItems;
  static constexpr uint8_t kTextColor = 18;
  static constexpr uint32_t kFadeStepMicros = 60'000;
  static constexpr int kFadeSteps = 3;

  explicit OptionStage(App& app);
  ~OptionStage() override;
  // Makes the five dialogs and loads the two program-wide dialog sounds.
  bool Create() override;
  void Enter() override;
  void Draw() override;
  StageId Frame() override { return SharedFrame(); }
  void Leave() override;
  StageId OnKeyDown(uint32_t message) override;
  // A controller's control goes to the open dialog first (the key dialog binds it).
  bool OnControl(const platform::ControllerInfo& device, platform::Control control) override;
  StageId OnMouseDown(const platform::InputEvent& event) override;
  void OnMouseMove(const platform::InputEvent& event) override;
  void ApplyVolume() override;

  // The item whose rectangle holds (x, y), or -1.
  static int HitTest(int x, int y);
  int Selected() const { return item_; }
  int PreviousItem() const { return previous_; }
  // The open dialog, or nullptr.
  VDLg* ActiveDialog() const { return active_; }
  VDLg& Dialog(int item) const { return *dialogs_[static_cast<size_t>(item)]; }
  VDLgPort& PortDialog() const { return static_cast<VDLgPort&>(Dialog(kPort)); }
  VDLgKey& KeyDialog() const { return static_cast<VDLgKey&>(Dialog(kKeys)); }
  // The hover and click sounds every dialog of the program shares.
  DialogSounds& SharedDialogSounds() { return dialog_sounds_; }

 private:
  // Opens the item's dialog, or answers the stage the item changes to.
  StageId Open(int item);
  void MoveTo(int item);  // remembers the old item and the time, plays the move sound

  int16_t item_ = 0;
  int16_t previous_ = -1;
  uint32_t change_time_ = 0;
  DialogSounds dialog_sounds_;
  EnginePortChoice engine_ports_;
  std::array<std::unique_ptr<VDLg>, kDialogCount> dialogs_;
  VDLg* active_ = nullptr;
  CWaveSound focus_move_;
  CWaveSound focus_decide_;
  Sprite* background_ = nullptr;
  Sprite* pointer_ = nullptr;
  Sprite* exit_highlight_ = nullptr;
  std::array<std::array<Sprite*, 4>, kPlateCount> item_pictures_{};
};

}  // namespace tam
