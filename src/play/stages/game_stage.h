#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gfx/graphic_manager.h"
#include "play/auto_press.h"
#include "play/lead_in.h"
#include "play/play_state.h"
#include "play/scroll.h"
#include "play/stages/game_screen.h"
#include "play/stages/practice_bar.h"
#include "song/tempo_map.h"
#include "shell/tam_stage.h"

namespace tam {

class EarDsPlayEngine;

// The play screen of our own songs: the human part's notes fall in seven lanes, the other parts
// play through the synthesizer, every press is judged; the song ends on the result screen three
// seconds after its stated length.
class GameStage : public TamStage {
 public:
  static constexpr uint8_t kTextColor = 18;

  explicit GameStage(App& app);
  ~GameStage() override;
  bool Create() override;
  void Enter() override;
  StageId Frame() override;
  void Draw() override;
  StageId OnKeyDown(uint32_t message) override;
  void Leave() override;
  void ApplyVolume() override;
  // A lane key's event, as soon as it is read: pressed or released at that moment.
  void OnKeyState(const platform::InputEvent& event, int virtual_key, bool down) override;
  bool WantsKeysAtOnce() const override { return true; }
  // A game controller's controls play the lanes here, pressed and let go at once.
  platform::ControlScreen ControlsHere() const override { return {.plays_lanes = true}; }
  void OnControllerLane(const platform::InputEvent& event, int lane, bool down) override;
  void OnPadKeyDown(int key) override;
  void OnPadKeyUp(int key) override;
  PadReceiver* PadPlay() override { return play_.get(); }
  // The demonstration player's next key, at its moment between frames.
  std::optional<uint64_t> NextTimedAction() override;
  void RunTimedActions() override;
  StageId OnActivate(int code) override { return code == 1 ? STAGE_POST : STAGE_STAY; }

  // The tempo text and gauge from the song's tempo (after every tempo change).
  void UpdateTempoDisplay();
  // The controller's special key: every lane of the human part is free again.
  void ClearLaneKeys();

  PlayState& Play() { return *play_; }
  const std::string& TempoText() const { return tempo_text_; }
  const std::string& TimeText() const { return time_text_; }
  // The current part's text as the last frame showed it in the balloon.
  const FittedText& PartTextShown() const { return part_text_shown_; }
  // The screen's shared parts (background with the title, keys with their names).
  const GameScreen& Screen() const { return screen_; }
  GameScreen& Screen() { return screen_; }
  bool JudgementDisplay() const { return show_judgement_; }
  bool LevelBars() const { return show_level_bars_; }
  // The wait before the song's zero, chosen at Enter (none when the first note is late enough).
  const LeadIn& SongLeadIn() const { return lead_in_; }
  // The coming notes drawn in the last frame (the notes from the cursor on).
  const std::vector<NoteSprite>& ComingNotes() const { return layout_; }
  // The transport as the last frame showed it (practice board, loop, wait, pause).
  const PracticeShown& Shown() const { return shown_; }
  const PracticeBar& Bar() const { return practice_bar_; }
  // The milliseconds of the song played: the wall time since the screen appeared less the
  // pauses; in a practice play, where the song clock stands in the song (its tempo map), so
  // that a slower speed, a loop or a wait plays longer. The song ends by it, the time shows it.
  uint32_t PlayedMs() const;

 protected:
  // Everything Draw shows, on the back page, without the flip (the frame draws it under the
  // play lock and flips after letting go, so keys read while the flip waits can be played).
  virtual void DrawPage();
  // The pictures of the screen, made once a song: the palette, the sprite set, the background
  // with the song title and the coloured note sprites. Runs first in Enter.
  virtual void LoadScreen();
  // Where this screen's note field lies.
  virtual const NoteFieldLayout& FieldLayout() const { return kGameFieldLayout; }
  // The practice board and the pause sign are pictures of the game screen's palette.
  virtual PracticeBar::Pictures PracticePictures() const { return PracticeBar::Pictures::kYes; }
  // The pause sign (or its text) over the field; the screen draws it last.
  void DrawPauseSign() { practice_bar_.DrawPause(shown_); }
  // The human part's notes on a field of `layout`: the coming ones from the cursor, then the
  // holds still held and the notes sinking below the line, in the sprites of their lane codes.
  void DrawNotes(const NoteFieldLayout& layout, const std::array<Sprite*, 16>& notes,
                 const std::array<Sprite*, 16>& hold_bodies);

 private:
  using Gauge = GameScreen::Gauge;
  void BuildColourSprites();
  void UpdateTimeDisplay();
  void DrainMusicReports(const PlayState::FrameLock& lock);
  void DrawNoteField();
  void DrawTexts();
  void DrawMeters();
  void CycleAccompaniment();
  static Gauge GaugeFor(int p) { return GameScreen::GaugeFor(p); }
  // The demonstration player (--autoplay): presses and lets go of the lane keys for the human
  // part's notes whose moment has come, judged as the player's keys are.
  void AutoPress();
  // The human part's note `i` as the demonstration player plays it (none: not the player's).
  std::optional<AutoNote> DemonstrationNote(size_t i) const;
  // The App clock's moment at which the heard song clock reaches `tick`.
  uint64_t MomentOfTick(int32_t tick);
  int CurrentLaneCode() const;
  int CurrentPartSlot() const;
  // A transport key (pause, and the practice keys in a practice play).
  void OnPracticeKey(PracticeKey key);
  // What the board shows of the transport now (the lock held).
  PracticeShown TakeShown(const PlayState::FrameLock& lock) const;
  // The share of the song's tempo the music plays at.
  double SpeedShare() const { return shown_.practice ? shown_.speed_percent / 100.0 : 1.0; }

  std::unique_ptr<EarDsPlayEngine> engine_;
  std::unique_ptr<PlayState> play_;
  uint32_t song_end_ = 0;
  int16_t meter_level_ = 0;
  uint32_t last_time_update_ = 0;
  std::string tempo_text_;
  std::string time_text_;
  FittedText part_text_shown_;
  Gauge progress_, tempo_gauge_, volume_gauge_;
  bool show_judgement_ = true;
  bool show_level_bars_ = true;
  std::array<int32_t, 16> peak_{};
  std::array<int32_t, 16> peak_time_{};
  int16_t highest_level_ = 0;
  int32_t view_clock_ = 0;  // the heard song clock of this frame: where the notes are drawn

  GameScreen screen_;
  std::array<Sprite*, 14> instruments_{};
  std::array<Sprite*, 8> eq_{};
  std::array<Sprite*, 16> level_bars_{};
  std::array<Sprite*, 16> notes_{};
  std::array<Sprite*, 16> hold_bodies_{};
  std::vector<NoteSprite> layout_;
  std::vector<NoteSprite> passed_layout_;
  LeadIn lead_in_;
  AutoPresser auto_presser_;
  PracticeBar practice_bar_;
  PracticeShown shown_;
  TempoMap song_tempo_;       // the segment's, for where the song clock stands in the song
  uint64_t paused_micros_ = 0;  // of this play, as the last frame read it
  uint32_t jumps_seen_ = 0;     // the loop's jumps the demonstration player has gone back for
};

}  // namespace tam
