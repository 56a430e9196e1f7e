/*
 * Shows the result of a finished play: the score counts up while the player's place climbs the
 * score table, then a scored play is recorded and the buttons offer the ranking dialog, a retry or
 * the song list. Enter copies the score and sets remaining_ to all of it; Draw updates the place,
 * paints, then lets CountUpStep take a piece off remaining_. The player's row and both messages
 * come from score_ minus remaining_ and from rank_pos_, a place counted from 0. While remaining_
 * is not zero, keys and clicks only speed up the count.
 */
#include "results/post_stage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "device/port_keyboard.h"
#include "options/option_stage.h"
#include "play/bmx_play.h"
#include "play/judgement.h"
#include "platform/trace.h"
#include "results/ordinal.h"
#include "results/play_kind.h"
#include "results/score_table.h"
#include "shell/app.h"
#include "song/bms/key_sound_library.h"
#include "song/bms_entry.h"
#include "song/song_entry.h"
#include "song/tam_music.h"
#include "sound/ear_ds.h"

namespace tam {
namespace {

constexpr uint8_t kPlayerRowColour = 32;
constexpr uint8_t kCleanHitColour = 23;
// "AUTO SCRATCH" under the judgement counts' panel, centred on it.
constexpr int kAutoScratchX = 575, kAutoScratchY = 282;
constexpr platform::Rect kFullRect{0, 0, platform::kScreenWidth, platform::kScreenHeight};

std::string Printf(const char* format, auto... args) {
  char text[160];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

// The index is the button's number throughout: 0 record, 1 send, 2 retry, 3 song list. cursor_,
// highlights_ and Activate rely on this order, and the codes are the ones OnKeyDown tests.
const std::array<PostStage::Button, 4> PostStage::kButtons = {{
    {{537, 318, 630, 351}, 0x3B00},
    {{536, 357, 630, 389}, 0x3D00},
    {{537, 397, 626, 424}, 0x3F00},
    {{537, 436, 626, 462}, 0x4000},
}};

bool PostStage::Create() {
  text_color_ = kTextColor;
  return true;
}

void PostStage::Enter() {
  TamStage::Enter();
  if (!send_dialog_) {
    // The dialog sounds are the options screen's, shared by every dialog; it is made after
    // this screen, so the dialog is made here.
    auto* options = dynamic_cast<OptionStage*>(app_.stages[STAGE_OPTION].get());
    send_dialog_ = std::make_unique<VDLgSend>(app_, options ? options->SharedDialogSounds() : silent_sounds_);
    send_dialog_->Create();
  }
  active_dialog_ = nullptr;
  closing_ = false;
  CTamMusic& music = *app_.music;
  kind_ = KindOfPlay(app_);
  // Recording and sending need a scored play of a kTam song whose entry exists and has its ranking
  // flag set; Draw, OnKeyDown and Activate all rely on this one answer.
  ranking_allowed_ = kind_ == PlayKind::kScored && music.song_kind == SongKind::kTam && music.song_entry &&
                     music.song_entry->ranking_flag != 0;
  recorded_ = false;
  auto_scratch_ = music.song_kind == SongKind::kBms && app_.key_sound_library && PlaysAutoScratch(*app_.key_sound_library);
  music.LoadScores();
  GraphicManager& g = *app_.graphics;
  g.Empty();
  cursor_sprite_ = g.AddTransparent(app_.LoadPackBitmap("Post_cursor.bmp"), 255);
  score_bar_ = g.AddOpaque(app_.LoadPackBitmap("post_score_bar.bmp"));
  send_button_ = g.AddOpaque(app_.LoadPackBitmap("post_send_button.bmp"));
  record_button_ = g.AddOpaque(app_.LoadPackBitmap("post_record_button.bmp"));
  for (int i = 0; i < 4; ++i) highlights_[static_cast<size_t>(i)] = g.AddOpaque(app_.LoadPackBitmap(Printf("post_btn%d.bmp", i)));
  platform::Bitmap background = app_.LoadPackBitmap("bgpost.bmp");
  const platform::Palette palette = background.palette;
  background_ = g.AddOpaque(std::move(background));
  app_.display->SetPalette(palette);
  app_.display->RealizePalette(platform::RetraceWait::kNo);

  auto wav = [this](const char* name) { return ProgramFile(std::string("Common/wav/") + name); };
  fast_.Load(wav("Post_scoreup_fast.wav"), false, true);
  slow_.Load(wav("Post_scoreup_slow.wav"), false, true);
  end_.Load(wav("Post_scoreup_end.wav"), false, false);
  first_.Load(wav("post_1st.wav"), false, false);
  ranker_.Load(wav("post_ranker.wav"), false, false);
  unranker_.Load(wav("post_unranker.wav"), false, false);

  cursor_ = 3;
  BeginFadeIn();
  rank_pos_ = kNotPlaced;
  save_failed_ = false;
  last_tick_ = app_.timer.Read();
  score_ = music.human_track->score.Get();
  send_dialog_->SetScore(music.human_track->score);
  remaining_ = score_;
  {
    const SongTrack& t = *music.human_track;
    platform::Trace("Result: score %d, hit %d, good %d, fault %d, miss %d, clean hit %d\n", score_, t.hit_count,
                    t.good_count, t.fault_count, t.miss_count, t.clean_hit_count);
  }
  finished_ = false;
  tick_interval_ = kSlowTick;
  // A score of 0 has nothing to count: finished_ is set here, so CountUpStep never reaches
  // EndScoredCountUp and the play is not recorded. rank_pos_ stays at kNotPlaced.
  if (score_ != 0) {
    slow_.Play();
  } else {
    unranker_.Play();
    finished_ = true;
  }
  if (app_.pad) app_.pad->SetDirectMode(false);
  TamStage::Enter();
}

// The dialog object is kept for the next Enter, which makes one only when there is none; just its
// sprites and this screen's sounds are let go.
void PostStage::Leave() {
  if (send_dialog_) send_dialog_->ReleaseSprites();
  active_dialog_ = nullptr;
  closing_ = false;
  for (CWaveSound* s : {&fast_, &slow_, &end_, &first_, &ranker_, &unranker_}) s->Unload();
  TamStage::Leave();
}

void PostStage::ApplyVolume() {
  TamStage::ApplyVolume();
  const double volume = app_.sound ? app_.sound->Volume() : 100;
  for (CWaveSound* s : {&fast_, &slow_, &end_, &first_, &ranker_, &unranker_}) s->SetVolume(volume);
}

int PostStage::Percent(int64_t points_times_10000_over_max) {
  return static_cast<int>(std::clamp<int64_t>(points_times_10000_over_max, 0, 10000));
}

// Points as hundredths of a percent of the part's maximum score: 4500 of 6000 gives 7500, which is
// 75 %.
int64_t PostStage::Scaled(int32_t points) const {
  const int32_t max = app_.music->human_track->max_score;
  if (max <= 0) return 0;  // a part without notes: no division by zero
  return int64_t{points} * 10000 / max;  // 64 bits: any 32-bit score, no overflow
}

// Subtracts the scaled remainder, so the value runs from 0 to the score's full share as remaining_
// falls to 0. With a maximum of 6000, score 3000 and remaining 1000 this is 5000 - 1666 = 3334.
int PostStage::PlayerPercent() const { return Percent(Scaled(score_) - Scaled(remaining_)); }

// What is added to a list row's number (1 to 9) to get its table index. The list stands still up
// to index 5, then scrolls to keep the player on row 5, and stops at 40, where the rows are places
// 42 to 50. Index 20 gives 15; index 47 gives 40 and puts the player on row 7.
int PostStage::ListOffset(int rank_pos) {
  if (rank_pos <= 5) return 0;
  if (rank_pos <= 44) return rank_pos - 5;
  return 40;
}

// Moves rank_pos_ up as the displayed score grows, searching from the present place towards the
// leader. It stops under the first entry that has at least the displayed score, so a tie places
// the player below it: with 900, 700 and 500 in the table, 700 displayed and a start at index 3,
// entry 2 is passed and entry 1 gives index 2.
void PostStage::UpdateLivePlace() {
  if (remaining_ == 0 || !PlacedLive()) return;
  const int32_t displayed = score_ - remaining_;
  const CTamMusic& music = *app_.music;
  for (int e = rank_pos_ - 1; e >= 0; --e) {
    if (music.GetScoreEntry(0).score < displayed) {
      rank_pos_ = 0;
      return;
    }
    if (music.GetScoreEntry(e).score >= displayed) {
      rank_pos_ = static_cast<int16_t>(e + 1);
      return;
    }
  }
}

void PostStage::CountUpStep() {
  // One sixtieth of the score per step, or 1 for a score up to 60. 6059 goes down by 100 a step;
  // after 60 steps 59 is left, and the next step goes below zero and is brought back to 0.
  if (remaining_ != 0) remaining_ -= score_ > 60 ? score_ / 60 : 1;
  if (remaining_ <= 0) {
    remaining_ = 0;
    // Draw goes on calling this after the count has ended; finished_ lets the closing sound and
    // the recording happen once per visit.
    if (!finished_) {
      slow_.Unload();
      fast_.Unload();
      end_.Play();
      switch (kind_) {
        case PlayKind::kScored: EndScoredCountUp(); break;
        case PlayKind::kDemonstration: platform::Trace("Result: a demonstration, not recorded\n"); break;
        case PlayKind::kPractice: platform::Trace("Result: a practice, not recorded\n"); break;
      }
      finished_ = true;
    }
  }
}

void PostStage::EndScoredCountUp() {
  if (rank_pos_ == 0) first_.Play();
  else if (rank_pos_ <= 49) ranker_.Play();
  else unranker_.Play();
  CTamMusic& music = *app_.music;
  // KindOfPlay already makes a kTam song with mix_mode 0 a practice, so this return concerns the
  // other song kinds; their place keeps its live value and recorded_ stays false.
  if (!music.mix_mode) return;
  bool saved = true;
  rank_pos_ = static_cast<int16_t>(music.RecordScore(score_, &saved));
  // Set even when saving failed; save_failed_ alone makes Draw show the warning.
  recorded_ = true;
  save_failed_ = !saved;
  if (save_failed_) platform::Trace("Result: the score of %s was not saved\n", music.ScoreTableName().c_str());
  // The leader is the name as the table holds it, as the song list reads it back.
  if (rank_pos_ == 0) {
    if (music.song_kind == SongKind::kBms && music.bms_entry) music.bms_entry->leader = music.GetScoreEntry(0).name;
    else if (music.song_kind == SongKind::kTam && music.song_entry) music.song_entry->leader = music.GetScoreEntry(0).name;
  }
}

std::string PostStage::PlaceMessage() const {
  const int pct = PlayerPercent() / 100;
  if (Demonstration()) return Printf("%s %02d%%", kDemoName, pct);
  if (Practice()) return Printf("%s %02d%%", kPracticeName, pct);
  switch (rank_pos_) {
    case 0:
    case 1:
    case 2: return Printf("You Got %s! %02d%%", Ordinal(rank_pos_ + 1).c_str(), pct);
    case kNotPlaced: return Printf("More Practice! %02d%%", pct);
    // English ordinals all the way down the table: "21st", "42nd", never "41th".
    default: return Printf("You Got %s %02d%%", Ordinal(rank_pos_ + 1).c_str(), pct);
  }
}

std::string PostStage::NeedMessage() const {
  const int64_t displayed = int64_t{score_} - remaining_;
  // 64 bits: a stored score far from the player's cannot overflow the difference.
  auto need = [&](int i) { return static_cast<long long>(app_.music->GetScoreEntry(i).score - displayed); };
  if (Demonstration()) return kDemoMessage;
  if (Practice()) return kPracticeMessage;
  switch (rank_pos_) {
    case 0: return "You are a Best Ranker!";
    case kNotPlaced: return Printf("You Need %lld Points to be a Ranker", need(49));
    // rank_pos_ counts from 0, so taken as a number from 1 it names the place just above. At index
    // 4, with entry 3 at 900 and 650 displayed, this reads "You Need 250 Points to Get 4th Rank".
    default: return Printf("You Need %lld Points to Get %s Rank", need(rank_pos_ - 1), Ordinal(rank_pos_).c_str());
  }
}

// The x values of the texts are column centres, since DrawList sets centred justification before
// it calls this. percent is in hundredths, from 0 to 10000.
void PostStage::DrawRow(int y, int place, const std::string& name, int32_t score, int percent, uint8_t colour) {
  platform::Surface& dc = app_.Dc();
  dc.SetColor(colour);
  dc.DrawText(125, y, std::to_string(place));
  dc.DrawText(170, y, name);
  dc.DrawText(218, y, std::to_string(score));
  dc.DrawText(475, y, Printf("%02d %%", percent / 100));
  app_.graphics->DrawSprite(score_bar_, 252, y - 3);
  dc.SetColor(colour);
  const int width = 196 * percent / 10000;
  dc.FillRect({254, y + 1, 252 + width, y + 7});
}

void PostStage::DrawList() {
  platform::Surface& dc = app_.Dc();
  const CTamMusic& music = *app_.music;
  app_.UseKitFont(KitFontId::kEngOnly8);
  dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kTop);
  const uint8_t text = static_cast<uint8_t>(text_color_);
  if (rank_pos_ != 0) {
    const ScoreEntry top = music.GetScoreEntry(0);
    DrawRow(120, 1, top.name, top.score, Percent(Scaled(top.score)), text);
  }
  // A play without a row of its own leaves the table as it stands, from its top.
  const int f = PlacedLive() ? ListOffset(rank_pos_) : 0;
  const int32_t displayed = score_ - remaining_;
  const int player_percent = PlayerPercent();
  // The player's name as the table records it (a placeholder for an empty name); a
  // demonstration's row is nobody's.
  const std::string name = Demonstration() ? kDemoName : ScoreTable::RecordedName(app_.settings.user_id);
  // The player's row lies on the same grid as the loop below, where row u is at 130 + 18 * u.
  // Index 20 with offset 15 is row 5, drawn at y 220.
  if (rank_pos_ == 0) DrawRow(120, 1, name, displayed, player_percent, kPlayerRowColour);
  else if (rank_pos_ < kNotPlaced)
    DrawRow(130 + 18 * (rank_pos_ - f), rank_pos_ + 1, name, displayed, player_percent, kPlayerRowColour);
  // Until the table holds the player (while counting, and for good when the play is not
  // recorded), the rows below the player's move down one.
  const bool shifted = PlacedLive() && !TableHoldsPlayer();
  int skip = 0;
  for (int u = 1; u <= 9; ++u) {
    // With the player on top the whole list moves down: row 1 shows entry 0 as place 2.
    if (rank_pos_ == 0 && shifted) skip = 1;
    // Leaves free the line where the player's row was drawn. After it a shifted list reads one
    // entry earlier: with the player at index 3 and offset 0, the next row shows entry 3 as place
    // 5.
    if (f + u == rank_pos_) {
      if (shifted) skip = 1;
      continue;
    }
    const int index = f + u - skip;
    if (index < 0 || index >= ScoreTable::kRows) continue;
    const ScoreEntry row = music.GetScoreEntry(index);
    DrawRow(148 + 18 * (u - 1), f + u + 1, row.name, row.score, Percent(Scaled(row.score)), text);
  }
}

void PostStage::Draw() {
  platform::Surface& dc = app_.Dc();
  GraphicManager& g = *app_.graphics;
  StepFadeIn(5000, 10);
  g.DrawSprite(background_, 0, 0);
  const SongTrack& track = *app_.music->human_track;
  const uint8_t text = static_cast<uint8_t>(text_color_);
  app_.UseKitFont(KitFontId::kEngOnly8);
  dc.SetTextJustify(platform::HorizontalJustify::kLeft, platform::VerticalJustify::kBottom);
  dc.SetColor(text);
  dc.DrawText(0, 478, app_.music->Scores().Directory());
  const struct {
    const char* label;
    int y;
    int value;
    uint8_t colour;
  } rows[] = {
      {"Hit", 170, track.hit_count, text},           {"Good", 185, track.good_count, text},
      {"Fault", 200, track.fault_count, text},       {"Miss", 215, track.miss_count, text},
      {"Clean Hit", 230, track.clean_hit_count, kCleanHitColour}, {"Bonus", 255, track.bonus_total, text},
  };
  for (const auto& row : rows) {
    dc.SetColor(row.colour);
    dc.SetTextJustify(platform::HorizontalJustify::kLeft, platform::VerticalJustify::kBottom);
    dc.DrawText(523, row.y, row.label);
    dc.SetTextJustify(platform::HorizontalJustify::kRight, platform::VerticalJustify::kBottom);
    dc.DrawText(630, row.y, std::to_string(row.value));
  }
  if (auto_scratch_) {
    dc.SetColor(text);
    dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kBottom);
    dc.DrawText(kAutoScratchX, kAutoScratchY, kAutoScratchText);
  }
  const platform::PaletteEntry& c = app_.display->GetPalette()[text];
  app_.large_font->BeginText();
  app_.large_font->SetTextAlignment(kTextAlignLeft);
  title_shown_ = app_.large_font->PrintFitted(
      kTitleX, kTitleY, uint32_t{c.red} | (uint32_t{c.green} << 8) | (uint32_t{c.blue} << 16), app_.music->title,
      kTitleWidth);
  app_.large_font->EndText();
  if (ranking_allowed_) {
    g.DrawSprite(record_button_, 537, 318);
    g.DrawSprite(send_button_, 536, 357);
  }
  // cursor_ is -1 while the pointer is off the buttons, so its range is tested before it indexes
  // anything.
  if (cursor_ >= 0 && cursor_ <= 3 && Available(cursor_))
    g.DrawSprite(highlights_[static_cast<size_t>(cursor_)], kButtons[static_cast<size_t>(cursor_)].rect.left,
                 kButtons[static_cast<size_t>(cursor_)].rect.top);

  // Comes before DrawList and both messages, so that the row, the place and the points needed
  // agree within one frame.
  UpdateLivePlace();
  DrawList();
  app_.UseKitFont(KitFontId::kEngOnly40);
  dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kTop);
  dc.SetColor(text);
  dc.DrawText(300, 340, PlaceMessage());
  app_.UseKitFont(KitFontId::kEngOnly8);
  dc.DrawText(300, 375, NeedMessage());
  if (save_failed_) {
    dc.SetColor(kPlayerRowColour);
    dc.DrawText(300, 390, kNotSavedMessage);
    dc.SetColor(text);
  }
  const uint32_t now = app_.timer.Read();
  // At most one step a frame: a late frame does not catch up, since last_tick_ becomes the present
  // time. The step follows the drawing and shows in the next frame.
  if (now > last_tick_ + tick_interval_) {
    CountUpStep();
    last_tick_ = now;
  }
  FollowDialog();
  g.DrawSprite(cursor_sprite_, app_.mouse_x, app_.mouse_y);
  app_.display->Flip(platform::RetraceWait::kYes);
}

// There are two ways out: a close request ends the dialog in this frame, while Done starts a wait
// of kSendCloseDelay, during which the dialog is still drawn but takes no keys or clicks, and
// which ends with a sound.
void PostStage::FollowDialog() {
  if (!active_dialog_) return;
  active_dialog_->Draw();
  const uint32_t now = app_.timer.Read();
  if (!closing_ && active_dialog_ == send_dialog_.get() && send_dialog_->TakeCloseRequest()) {
    active_dialog_ = nullptr;  // a written record closes the dialog at once, as OK did before
    return;
  }
  if (!closing_ && active_dialog_ == send_dialog_.get() && send_dialog_->Done()) {
    send_dialog_->ClearDone();
    closing_ = true;
    closing_since_ = now;
  }
  if (closing_ && now - closing_since_ >= kSendCloseDelay) {
    closing_ = false;
    active_dialog_ = nullptr;
    end_.Play();
  }
}

void PostStage::SpeedUp() {
  tick_interval_ = kFastTick;
  slow_.Unload();
  fast_.Play();
}

// Carries out a button and answers the stage to go to. Any other number, such as the -1 of a
// pointer off the buttons, does nothing.
StageId PostStage::Activate(int button) {
  switch (button) {
    case 0:
    case 1:
      if (!ranking_allowed_) return STAGE_STAY;
      mouse_decide_.Play();
      active_dialog_ = send_dialog_.get();
      send_dialog_->Prepare(button == 0 ? VDLgSend::kRecordMode : VDLgSend::kSendMode);
      return STAGE_STAY;
    case 2:
      mouse_decide_.Play();
      ResetTrack(*app_.music->human_track);
      return STAGE_PRE_GAME;
    case 3:
      mouse_decide_.Play();
      ResetTrack(*app_.music->human_track);
      return STAGE_SELECT;
    default: return STAGE_STAY;
  }
}

StageId PostStage::OnKeyDown(uint32_t message) {
  if (remaining_ != 0) {
    if (tick_interval_ != kFastTick) SpeedUp();
    return STAGE_STAY;
  }
  if (active_dialog_) {
    if (!closing_ && active_dialog_->OnKeyDown(message)) active_dialog_ = nullptr;
    return STAGE_STAY;
  }
  switch (message) {
    case 0x1C0D: return Activate(cursor_);
    case 0x3B00:
    case 0x3D00:
      if (!ranking_allowed_) return STAGE_STAY;
      cursor_ = message == 0x3B00 ? 0 : 1;
      return Activate(cursor_);
    case 0x3F00: cursor_ = 2; return Activate(2);
    case 0x4000: cursor_ = 3; return Activate(3);
    case 0x011B: return STAGE_SELECT;
    case 0x4800:
      // Up stops at the first usable button: 0 with ranking, 2 without it. The test for more than
      // 0 keeps -1 from moving.
      if (!(cursor_ == 0 && ranking_allowed_) && !(cursor_ == 2 && !ranking_allowed_) && cursor_ > 0) {
        mouse_over_.Play();
        --cursor_;
      }
      break;
    case 0x5000:
      if (cursor_ != 3) {
        mouse_over_.Play();
        ++cursor_;
      }
      break;
    default: break;
  }
  // The low byte of the message is the character, so the letters work in either case. The codes
  // 0x4800 and 0x5000 also come here after their break, but their low byte is 0 and matches
  // neither letter.
  const int character = std::tolower(static_cast<int>(message & 0xFF));
  if (character == 'r' || character == 's') {
    cursor_ = character == 'r' ? 2 : 3;
    return Activate(cursor_);
  }
  return STAGE_STAY;
}

StageId PostStage::OnMouseDown(const platform::InputEvent& event) {
  if (remaining_ != 0) {
    if (tick_interval_ != kFastTick) SpeedUp();
    return STAGE_STAY;
  }
  // The click acts on the button cursor_ holds, not on its own position; OnMouseMove keeps cursor_
  // in step with the pointer.
  if (!active_dialog_) return Activate(cursor_);
  // A click outside the open dialog is ignored.
  if (!closing_ && active_dialog_->Contains(event.x, event.y) && active_dialog_->OnMouseDown(event))
    active_dialog_ = nullptr;
  return STAGE_STAY;
}

void PostStage::OnMouseMove(const platform::InputEvent& event) {
  if (active_dialog_) {
    if (active_dialog_->Contains(event.x, event.y)) active_dialog_->OnMouseMove(event);
    return;
  }
  int hit = -1;
  for (int i = 0; i < 4; ++i)
    if (kButtons[static_cast<size_t>(i)].rect.Contains(event.x, event.y)) {
      hit = i;
      break;
    }
  if (hit != cursor_ && hit >= 0 && Available(hit)) mouse_over_.Play();
  // Stored even for an unavailable button or for none; Draw tests it before highlighting and
  // Activate before acting.
  cursor_ = static_cast<int16_t>(hit);
}

}  // namespace tam
