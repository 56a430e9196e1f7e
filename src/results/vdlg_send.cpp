#include "results/vdlg_send.h"

#include <algorithm>

#include "results/chart_sums.h"
#include "results/rank_host.h"
#include "results/ranking_store.h"
#include "shell/app.h"
#include "song/song_entry.h"
#include "song/tam_music.h"

namespace tam {
namespace {

bool IsLetterOrDigit(int c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool VDLgSend::Create() {
  colour_index_ = kColour;
  status_index_ = 0;
  return true;
}

void VDLgSend::Prepare(int mode) {
  focus_ = 0;
  edit_field_ = kIdEdit;  // typing goes to the ID at once: no click needed
  save_password_ = app_.settings.save_pass;
  failure_.clear();
  progress_.clear();
  status_index_ = 0;
  done_ = false;
  CancelSend();  // an opening never follows the job of an earlier one
  started_ = false;
  close_request_ = false;
  registered_shown_ = false;
  mode_ = mode == kSendMode ? kSendMode : kRecordMode;
  if (!loaded_) {
    GraphicManager& g = *app_.graphics;
    back_record_ = g.AddOpaque(app_.LoadPackBitmap("post_send_back1.bmp"));
    back_send_ = g.AddOpaque(app_.LoadPackBitmap("post_send_back.bmp"));
    check_ = g.AddOpaque(app_.LoadPackBitmap("post_send_check.bmp"));
    ok_ = g.AddOpaque(app_.LoadPackBitmap("post_send_ok.bmp"));
    cancel_ = g.AddOpaque(app_.LoadPackBitmap("post_send_cancel.bmp"));
    loaded_ = true;
  }
}

std::string VDLgSend::RecordPath() const { return app_.user_data_dir + RankingStore::kFileName; }

std::string VDLgSend::StatusLine() const {
  if (!failure_.empty()) return failure_;
  if (mode_ == kRecordMode) return kRecordStatus;
  if (!progress_.empty()) return progress_;
  if (!started_) return ServerLine();
  return kStatusTexts[static_cast<size_t>(std::clamp<int>(status_index_, 0, 4))];
}

std::string VDLgSend::ServerLine() const {
  const std::optional<RankHost> host = ParseRankHost(app_.settings.rank_host);
  return host ? "Server: " + host->name : "No Ranking Server Set";
}

bool VDLgSend::TakeCloseRequest() {
  const bool requested = close_request_;
  close_request_ = false;
  return requested;
}

RankQueryFields VDLgSend::QueryFields() const {
  const CTamMusic& music = *app_.music;
  RankQueryFields f;
  f.id = app_.settings.tam_id;
  f.score = score_copy_.Get();
  f.song_size = SongSize(music.TotalNoteCount(), music.length);
  if (music.human_track) {
    f.chart_sums = ChartSums(*music.human_track);
    const int32_t max = music.human_track->max_score;
    if (max > 0) f.percent = static_cast<uint16_t>(std::clamp<int64_t>(int64_t{f.score} * 100 / max, 0, 65535));
  }
  f.title = music.title;
  f.artist = music.artist;
  if (music.song_entry) {
    f.song_codes = {static_cast<uint16_t>(music.song_entry->ranking_code1),
                    static_cast<uint16_t>(music.song_entry->ranking_code2),
                    static_cast<uint16_t>(music.song_entry->ranking_code3)};
  }
  return f;
}

void VDLgSend::Poll() {
  if (!sending_) return;
  if (mode_ == kSendMode) return FollowSend();
  switch (sender_.Current()) {
    case RankSender::Phase::kSucceeded:
      sending_ = false;
      close_request_ = true;
      break;
    case RankSender::Phase::kFailed:
      sending_ = false;
      failure_ = sender_.FailureText();
      break;
    default: break;
  }
}

void VDLgSend::FollowSend() {
  const RankSender::Phase phase = sender_.Current();
  if (sender_.Registered() && !registered_shown_) {
    registered_shown_ = true;
    registered_since_ = app_.timer.Read();
    progress_ = kRegisteredStatus;
  }
  switch (phase) {
    case RankSender::Phase::kPosting: status_index_ = 3; break;
    case RankSender::Phase::kRegistering: progress_ = kRegisteringStatus; break;
    case RankSender::Phase::kSucceeded:
      // The player should see that the ID was registered before the dialog closes.
      if (registered_shown_ && app_.timer.Read() - registered_since_ < kRegisteredShown) break;
      progress_.clear();
      status_index_ = 4;
      sending_ = false;
      done_ = true;
      break;
    case RankSender::Phase::kFailed:
      progress_.clear();
      status_index_ = 0;
      sending_ = false;
      failure_ = sender_.FailureText();
      if (sender_.PasswordRefused()) ForgetRefusedPassword();
      password_sent_.clear();
      break;
    default: break;
  }
}

// A password the server refused is never kept (not in memory, so not in the settings either):
// the field is emptied, unless the player typed another one meanwhile, and takes typing again.
void VDLgSend::ForgetRefusedPassword() {
  if (app_.settings.tam_pass != password_sent_) return;
  app_.settings.tam_pass.clear();
  edit_field_ = kPasswordEdit;
}

void VDLgSend::Draw() {
  Poll();
  GraphicManager& g = *app_.graphics;
  platform::Surface& dc = app_.Dc();
  g.DrawSprite(mode_ == kRecordMode ? back_record_ : back_send_, rect_.left, rect_.top);
  if (save_password_) g.DrawSprite(check_, 286, 264);
  if (focus_ == 0) g.DrawSprite(ok_, kOk.left, kOk.top);
  if (focus_ == 1) g.DrawSprite(cancel_, kCancel.left, kCancel.top);
  app_.UseKitFont(KitFontId::kEngOnly8);
  dc.SetTextJustify(platform::HorizontalJustify::kLeft, platform::VerticalJustify::kTop);
  const std::string& id = app_.settings.tam_id;
  const std::string stars(app_.settings.tam_pass.size(), '*');
  dc.SetColor(edit_field_ == kIdEdit ? kColour : kIdleFieldColour);
  dc.DrawText(288, 222, edit_field_ == kIdEdit ? id + "_" : id);
  // The password is never shown, not even while it is typed.
  dc.SetColor(edit_field_ == kPasswordEdit ? kColour : kIdleFieldColour);
  dc.DrawText(288, 242, edit_field_ == kPasswordEdit ? stars + "_" : stars);
  dc.SetColor(kStatusColour);
  dc.SetTextJustify(platform::HorizontalJustify::kRight, platform::VerticalJustify::kTop);
  // Right-aligned at the OK button, the line may take the dialog's width to its left.
  DrawKitTextFitted(dc, app_.KitFontLadder(KitFontId::kEngOnly8), 317, 290, StatusLine(), 317 - rect_.left - 8);
}

bool VDLgSend::CloseKeepingCheckBox() {
  app_.settings.save_pass = save_password_;
  CancelSend();
  return true;
}

// Closing the dialog closes its connection: a send in flight is dropped and never delivered
// (unless its request had already left), a record in flight is never written (unless its write
// had begun), and the next OK starts a new one at once.
void VDLgSend::CancelSend() {
  sender_.Cancel();
  sending_ = false;
  password_sent_.clear();
}

bool VDLgSend::OnKeyDown(uint32_t message) {
  std::string* field = edit_field_ == kIdEdit ? &app_.settings.tam_id
                       : edit_field_ == kPasswordEdit ? &app_.settings.tam_pass
                                                      : nullptr;
  switch (message) {
    case kTab:
      if (edit_field_ != kNoField) StartTyping(edit_field_ == kIdEdit ? kPasswordEdit : kIdEdit);
      return false;
    case dialog_key::kUp:
    case dialog_key::kDown:
      StartTyping(message == dialog_key::kUp ? kIdEdit : kPasswordEdit);
      return false;
    case kSpace:  // never typed into a field (letters and digits only): the save-password box
      save_password_ = save_password_ ? 0 : 1;
      return false;
    case kBackspace:
      if (field && !field->empty()) field->pop_back();
      return false;
    case dialog_key::kEscape:
      sounds_.click.Play();
      if (edit_field_ != kNoField) {
        edit_field_ = kNoField;
        return false;
      }
      return CloseKeepingCheckBox();
    case dialog_key::kEnter:
      sounds_.click.Play();
      if (edit_field_ == kPasswordEdit) {  // the last field: Enter presses OK
        edit_field_ = kNoField;
        focus_ = 0;
        return OkAction();
      }
      if (edit_field_ != kNoField) {
        edit_field_ = kNoField;
        return false;
      }
      if (focus_ == 0) return OkAction();
      if (focus_ == 1) return CloseKeepingCheckBox();  // Enter on Cancel does what a click does
      return false;
    case dialog_key::kLeft:
    case dialog_key::kRight:
      if (edit_field_ == kNoField) {
        if (focus_ == 0) focus_ = 1;
        else if (focus_ == 1) focus_ = 0;
        else focus_ = message == dialog_key::kLeft ? 1 : 0;
      }
      return false;
    default: break;
  }
  const int c = static_cast<int>(message & 0xFF);
  if (field && IsLetterOrDigit(c) && field->size() < kFieldMax) field->push_back(static_cast<char>(c));
  return false;
}

bool VDLgSend::OnMouseDown(const platform::InputEvent& event) {
  edit_field_ = kNoField;
  const int x = event.x, y = event.y;
  if (kOk.Contains(x, y)) {
    sounds_.click.Play();
    return focus_ == 0 ? OkAction() : false;
  }
  if (kCancel.Contains(x, y)) {
    sounds_.click.Play();
    return CloseKeepingCheckBox();
  }
  if (kCheckBox.Contains(x, y)) {
    save_password_ = save_password_ ? 0 : 1;
  } else if (kIdField.Contains(x, y)) {
    StartTyping(kIdEdit);
  } else if (kPasswordField.Contains(x, y)) {
    StartTyping(kPasswordEdit);
  }
  return false;
}

// Typing into the password starts from an empty field (the stars never show what is kept);
// the ID keeps its text.
void VDLgSend::StartTyping(int16_t field) {
  if (field == kPasswordEdit && edit_field_ != kPasswordEdit) app_.settings.tam_pass.clear();
  edit_field_ = field;
}

void VDLgSend::OnMouseMove(const platform::InputEvent& event) {
  const platform::Rect buttons[] = {kOk, kCancel};
  Hover(focus_, HitTest(buttons, 2, event.x, event.y));
}

bool VDLgSend::OkAction() {
  app_.settings.save_pass = save_password_;
  if (mode_ == kRecordMode) Record();
  else Send();
  return false;
}

void VDLgSend::Record() {
  if (sender_.Busy()) return;
  failure_.clear();
  const RankQueryFields fields = QueryFields();
  if (!IsValidRankId(fields.id)) {
    failure_ = "Invalid ID";
    return;
  }
  sending_ = sender_.StartRecord(app_.settings.rank_host, fields, app_.settings.tam_pass, RecordPath());
  Poll();
}

void VDLgSend::Send() {
  if (sender_.Busy()) return;
  failure_.clear();
  progress_.clear();
  registered_shown_ = false;
  status_index_ = 0;
  const RankQueryFields fields = QueryFields();
  if (!IsValidRankId(fields.id)) {
    failure_ = "Invalid ID";
    return;
  }
  password_sent_ = app_.settings.tam_pass;
  started_ = true;
  sending_ = sender_.Start(app_.settings.rank_host, fields, app_.settings.tam_pass);
  Poll();
}

}  // namespace tam
