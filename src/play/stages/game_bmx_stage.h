#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "gfx/graphic_manager.h"
#include "play/auto_press.h"
#include "play/chart_clock.h"
#include "play/lead_in.h"
#include "play/play_context.h"
#include "play/scroll.h"
#include "play/stages/game_screen.h"
#include "play/stages/practice_bar.h"
#include "play/bar_map.h"
#include "play/play_pause.h"
#include "play/practice_loop.h"
#include "shell/tam_stage.h"

namespace tam {

class EarDsPlayEngine;
struct BmxPlayContext;

// The play screen of Be-Music Script charts: the chart's events fall in six lanes (seven for a
// seven-key chart, whose turntable the game plays), every press sounds the nearest note's key sound
// and is judged, a long note is held to its end and its release judged; the background key sounds
// and tempo changes come as the stage's clock reaches them. The clock is the chart's tempo map
// applied to the sound engine's stream time since the chart's zero (exact tempos, standing still
// in stops); the chart ends one beat after its last event or long note's end.
class GameBmxStage : public TamStage {
 public:
  static constexpr uint8_t kTextColor = 18;
  // Key-sound modes (F2): every sound, background softened, background off.
  enum KeySoundMode { kFull = 0, kSoftened = 1, kBackgroundOff = 2 };
  // The tempo text flickers this many ticks after a tempo change.
  static constexpr int32_t kTempoFlickerTicks = 1300;

  explicit GameBmxStage(App& app);
  ~GameBmxStage() override;
  bool Create() override;
  void Enter() override;
  StageId Frame() override;
  void Draw() override;
  StageId OnKeyDown(uint32_t message) override;
  void Leave() override;
  // Under the stage's lock: the volume gauge and every loaded key sound at the engine volume.
  void ApplyVolume() override;
  // A lane key's event, as soon as it is read: pressed or released at that moment.
  void OnKeyState(const platform::InputEvent& event, int virtual_key, bool down) override;
  bool WantsKeysAtOnce() const override { return true; }
  // A game controller's controls play the lanes here, a joystick's turntable the chart's own
  // (a five-key chart's; a seven-key chart's the game plays itself, and the turntable plays none).
  platform::ControlScreen ControlsHere() const override;
  void OnControllerLane(const platform::InputEvent& event, int lane, bool down) override;
  // Controller thread: judged at the clock of the call.
  void OnPadKeyDown(int key) override;
  void OnPadKeyUp(int key) override;
  PadReceiver* PadPlay() override;
  // The demonstration player's next key, at its moment between frames.
  std::optional<uint64_t> NextTimedAction() override;
  void RunTimedActions() override;
  StageId OnActivate(int code) override { return code == 1 ? STAGE_POST : STAGE_STAY; }

  // State, for tests.
  int32_t Clock() const { return clock_; }
  // The clock of what the player hears in this frame (the latency behind Clock): presses are
  // judged and notes drawn on it.
  int32_t HeardClock() const { return heard_clock_; }
  int32_t SongEnd() const { return song_end_; }
  // The wait before the chart's zero, chosen at Enter (none when the first note is late enough).
  const LeadIn& ChartLeadIn() const { return lead_in_; }
  int32_t Cursor() const { return cursor_; }
  // The chart's tempo in force, rounded to whole beats per minute (as shown), and exact.
  int Tempo() const;
  double ExactTempo() const { return tempo_; }
  int Mode() const { return mode_; }
  bool TempoFlickers() const { return clock_ - last_tempo_change_ < kTempoFlickerTicks; }
  const std::string& TempoText() const { return tempo_text_; }
  const std::string& ProgressText() const { return progress_text_; }
  // The notes drawn in the last frame: the coming ones, and the long notes held past their heads.
  const std::vector<NoteSprite>& DrawnNotes() const { return layout_; }
  const std::vector<NoteSprite>& DrawnHeldNotes() const { return held_layout_; }
  // The transport as the last frame showed it (the practice board, the loop, the pause).
  const PracticeShown& Shown() const { return shown_; }
  // How often a practice loop has jumped back since the chart began.
  uint32_t Jumps() const { return jumps_; }
  const GameScreen& Screen() const { return screen_; }

 private:
  using Gauge = GameScreen::Gauge;
  class PadCalls;
  // A controller key of `velocity` (1..15) pressed on `lane`; the special key (free the lanes).
  void PadDown(int lane, int velocity);
  void PadClearLanes();
  void PadClearVelocities();
  void BuildNoteSprites();
  void BuildLongNoteBodies();
  // "AUTO SCRATCH" beside the note field: the game plays the chart's turntable.
  void DrawAutoScratch();
  // Starts the chart's clock at this moment, the lead-in before its zero.
  void StartClock();
  void ReadClock();
  // The chart's clocks at this moment, read from the engine (mutex held).
  ChartMoment MomentNow() const;
  // What a press or release reaches (mutex held); `action_clock`: the song clock it happened at.
  PlayContext Play(int32_t action_clock);
  // A lane pressed or released now by the keyboard or a game controller (the rules of the frame's
  // polling).
  void OnLaneKey(int lane, bool down);
  void OnLaneKeyLocked(int lane, bool down);
  // A press of `lane` in `context`: nothing while paused; a Hit counts in the loop's pass.
  void PressLane(int lane, BmxPlayContext& context);
  // The transport's keys (the pause, and the practice keys in a practice play), the lock held.
  void OnPracticeKey(PracticeKey key);
  double SpeedShare() const { return practice_ ? speed_percent_ / 100.0 : 1.0; }
  // The loop's end reached: every part of the chart goes on from the loop's first bar.
  void JumpBack();
  // The background sounds that began before `first` (the loop's first event, at `tick`) and
  // still sound there play on from where they would be.
  void PlayOnBackground(int first, int64_t tick);
  // The loop's section: its notes on lanes, and those hit in this pass.
  int SectionNotes() const;
  int SectionHits() const;
  void LoopChanged();
  PracticeShown TakeShown() const;
  // Everything Draw shows, without the flip (the frame draws it under the mutex, then flips).
  void DrawPage();
  void UpdateTempoDisplay();
  void UpdateProgressDisplay();
  void ReachEvent(int index);
  // The tempo event `index` reached: the tempo in force from its tick on.
  void ReachTempo(int index);
  void PlayPlayerSound(int number);
  void CycleKeySoundMode();
  // Left / Right: the engine volume by `step`, then ApplyVolume.
  void StepVolume(int step);
  // The demonstration player (--autoplay): presses and lets go of the lane keys for the notes
  // whose moment has come, judged as the player's keys are.
  void AutoPress();
  // Library event `index` as the demonstration player plays it (none: no note).
  std::optional<AutoNote> DemonstrationNote(int index) const;
  // The App clock's moment at which the heard clock reaches `tick`.
  uint64_t MomentOfTick(int32_t tick);
  void DrawTexts();

  GameScreen screen_;
  std::unique_ptr<EarDsPlayEngine> engine_;
  std::mutex mutex_;  // keeps the controller thread's presses out of a frame and the volume changes
  bool game_current_ = false;
  std::array<uint8_t, 7> lane_velocity_{};
  std::minstd_rand random_;  // the mascot's frames
  std::unique_ptr<PadCalls> pad_calls_;

  LeadIn lead_in_;
  ChartClock chart_clock_;
  int32_t clock_ = 0;
  int32_t heard_clock_ = 0;
  double heard_micros_ = 0.0;  // the frame's heard moment from the chart's zero
  double tempo_ = 120.0;       // the chart's exact tempo in force
  int64_t latency_micros_ = 0;  // the device's output latency and the player's setting
  int32_t song_end_ = 768;
  int32_t last_tempo_change_ = 0;
  int32_t cursor_ = 0;       // the first event the clock has not reached: sounds and tempo changes
  int32_t heard_cursor_ = 0;  // the first event the heard clock has not reached: the coming notes
  int32_t miss_cursor_ = 0;  // the first event the miss check has not passed
  std::string tempo_text_;
  std::string progress_text_;
  Gauge progress_, tempo_gauge_, volume_gauge_;
  int mode_ = kFull;
  // The engine volume the key sounds were last set to (mutex held): what the controller
  // thread's presses read, never the engine's own copy that the main thread changes.
  double key_sound_volume_ = 100;

  std::array<Sprite*, 16> notes_{};
  std::array<Sprite*, 16> bodies_{};  // long-note bodies by lane
  std::vector<NoteSprite> layout_;
  std::vector<NoteSprite> held_layout_;  // long notes whose heads have passed the line
  AutoPresser auto_presser_;

  // The transport (mutex held): a practice play's speed and loop, every play's pause.
  bool practice_ = false;
  int speed_percent_ = 100;
  BarMap bars_;
  PracticeLoop loop_;
  PlayPause pause_;
  LoopPass pass_;
  std::optional<LoopPass> last_pass_;
  std::vector<uint8_t> hit_;  // per library event: a press judged it a Hit
  uint32_t jumps_ = 0;
  PracticeBar practice_bar_;
  PracticeShown shown_;
};

}  // namespace tam
