#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "gfx/fit_text.h"
#include "gfx/graphic_manager.h"
#include "options/vdlg.h"
#include "platform/surface.h"
#include "results/play_kind.h"
#include "results/vdlg_send.h"
#include "shell/tam_stage.h"

namespace tam {

// The result screen: counts the score up against the song's 50 best, places it live, records
// it when the play was in mix mode, and offers retry and select (and, for ranking songs, the
// record and send buttons). A play that is not a score (see play_kind.h) is counted up with its
// counts and nothing else: no table row, no record, no send. A demonstration is placed live as
// "DEMO"; a practice shows "PRACTICE" beside the table as it stands, without a row of its own
// (its points are not comparable with the table's).
class PostStage : public TamStage {
 public:
  static constexpr uint8_t kTextColor = 201;
  static constexpr uint32_t kSlowTick = 33333;
  static constexpr uint32_t kFastTick = 8333;
  static constexpr int kNotPlaced = 50;
  // How long "Send Process Complete" stays up before the dialog closes, in microseconds.
  static constexpr uint32_t kSendCloseDelay = 600000;
  // The line under the messages when the score table could not be written.
  static constexpr const char* kNotSavedMessage = "Your Score Could Not Be Saved (Disk Full or Not Writable)";
  // The name of a demonstration's row, and the line under its message.
  static constexpr const char* kDemoName = "DEMO";
  static constexpr const char* kDemoMessage = "Played by the Game: Not Recorded";
  // The name of a practice on the result screen, and the line under its message.
  static constexpr const char* kPracticeName = "PRACTICE";
  static constexpr const char* kPracticeMessage = "A Practice Play: Not Recorded";
  struct Button {
    platform::Rect rect;
    uint32_t key;
  };
  static const std::array<Button, 4> kButtons;

  explicit PostStage(App& app) : TamStage(app) {}
  bool Create() override;
  void Enter() override;
  StageId Frame() override {
    Draw();
    return STAGE_STAY;
  }
  void Draw() override;
  StageId OnKeyDown(uint32_t message) override;
  StageId OnMouseDown(const platform::InputEvent& event) override;
  void OnMouseMove(const platform::InputEvent& event) override;
  void Leave() override;
  void ApplyVolume() override;
  bool WorkInFlight() const override { return send_dialog_ && send_dialog_->Sending(); }

  int RankPos() const { return rank_pos_; }
  int32_t Remaining() const { return remaining_; }
  int32_t Score() const { return score_; }
  bool Finished() const { return finished_; }
  // The recorded score's table could not be written (the line under the messages says so).
  bool SaveFailed() const { return save_failed_; }
  uint32_t TickInterval() const { return tick_interval_; }
  bool RankingAllowed() const { return ranking_allowed_; }
  // The play was of a seven-key chart whose turntable the game played: "AUTO SCRATCH" stands
  // under the judgement counts.
  bool ShowsAutoScratch() const { return auto_scratch_; }
  // What the play was (play_kind.h); only a kScored play is ever recorded or sent.
  PlayKind Kind() const { return kind_; }
  // The play was a demonstration: shown, never scored.
  bool Demonstration() const { return kind_ == PlayKind::kDemonstration; }
  // The play was a practice: its counts shown, never scored, never placed.
  bool Practice() const { return kind_ == PlayKind::kPractice; }
  // The title's box on the title board: from x 35 up to the board's "RESULT" label.
  static constexpr int kTitleX = 35, kTitleY = 25, kTitleWidth = 495;
  // The title as the last frame showed it (face of the large font's ladder, text).
  const FittedText& TitleShown() const { return title_shown_; }
  // The record and send dialog (made on the first Enter), and the dialog open now (or none).
  VDLgSend* SendDialog() { return send_dialog_.get(); }
  VDLg* ActiveDialog() const { return active_dialog_; }
  // One count-up step (what Draw does when its interval has passed).
  void CountUpStep();
  // The list's scroll offset for a place.
  static int ListOffset(int rank_pos);
  // The place of `displayed` points against the table, from `rank_pos` upwards.
  void UpdateLivePlace();
  // The percentage shown for `points` in hundredths: points × 10000 / the part's maximum,
  // clamped to 0..10000 (0 when the maximum is 0), whatever number a table or a play holds.
  int ShownPercent(int32_t points) const { return Percent(Scaled(points)); }
  // The two messages under the list.
  std::string PlaceMessage() const;
  std::string NeedMessage() const;

 private:
  StageId Activate(int button);
  void SpeedUp();
  // A percentage in hundredths as shown (a row's bar and text): clamped to 0..10000.
  static int Percent(int64_t points_times_10000_over_max);
  int64_t Scaled(int32_t points) const;  // points * 10000 / max, 0 when the maximum is 0
  int PlayerPercent() const;  // the player's row while counting: score and remaining scaled
  void DrawList();
  void DrawRow(int y, int place, const std::string& name, int32_t score, int percent, uint8_t colour);
  bool Available(int button) const { return button >= 2 || (button >= 0 && ranking_allowed_); }

  // Follows the open dialog after it drew: a completed send closes it 600 ms later, a written
  // record at once.
  void FollowDialog();
  // The end of the count-up of a scored play: its place's sound, the table and the leader.
  void EndScoredCountUp();
  // The play has a row of its own in the list, at its live place (a practice has none).
  bool PlacedLive() const { return kind_ != PlayKind::kPractice; }
  // The score table holds the player's row now (the count-up ended and recorded it).
  bool TableHoldsPlayer() const { return remaining_ == 0 && recorded_; }

  std::unique_ptr<VDLgSend> send_dialog_;
  DialogSounds silent_sounds_;  // only when the options screen (the sounds' owner) is absent
  VDLg* active_dialog_ = nullptr;
  bool closing_ = false;
  uint32_t closing_since_ = 0;
  int16_t rank_pos_ = kNotPlaced;
  bool finished_ = false;
  bool save_failed_ = false;
  bool ranking_allowed_ = false;
  bool auto_scratch_ = false;
  PlayKind kind_ = PlayKind::kScored;
  bool recorded_ = false;  // the score went into the table
  int32_t score_ = 0;
  int32_t remaining_ = 0;
  uint32_t last_tick_ = 0;
  uint32_t tick_interval_ = kSlowTick;
  CWaveSound fast_, slow_, end_, first_, ranker_, unranker_;
  Sprite* cursor_sprite_ = nullptr;
  Sprite* score_bar_ = nullptr;
  Sprite* send_button_ = nullptr;
  Sprite* record_button_ = nullptr;
  std::array<Sprite*, 4> highlights_{};
  Sprite* background_ = nullptr;
  FittedText title_shown_;
};

}  // namespace tam
