#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "options/vdlg.h"
#include "play/protected_int.h"
#include "results/rank_query.h"
#include "results/rank_sender.h"

namespace tam {

// The record and send dialog of the result screen. The player types the ranking ID and the
// password (letters and digits, at most 32 each; the password always shown as stars) and
// ticks whether the password is kept between runs (all of it from the keyboard too: the ID takes
// typing when the dialog opens, Tab, Up and Down go between the fields, Space ticks the box and
// Enter in the password field presses OK); OK then records the score in the local
// ranking record (record mode) or sends it to the ranking server of the RANKHOST setting (send
// mode), both off the frame loop, the dialog showing how far it got. Before a send its status
// line names the server; a send with an ID the server does not know registers it first
// ("Registered New ID"). A completed send raises the done flag; the result screen then closes
// the dialog. A written record asks to be closed at once (TakeCloseRequest).
class VDLgSend : public VDLg {
 public:
  static constexpr platform::Rect kRect{150, 169, 489, 311};
  static constexpr platform::Rect kIdField{285, 216, 474, 233};
  static constexpr platform::Rect kPasswordField{285, 238, 474, 252};
  static constexpr platform::Rect kCheckBox{282, 260, 404, 272};
  static constexpr platform::Rect kOk{335, 287, 367, 305};
  static constexpr platform::Rect kCancel{397, 287, 476, 305};
  static constexpr uint8_t kColour = 16;
  static constexpr uint8_t kIdleFieldColour = 204;
  static constexpr uint8_t kStatusColour = 201;
  static constexpr size_t kFieldMax = 32;
  static constexpr uint32_t kTab = 0x0F09;
  static constexpr uint32_t kBackspace = 0x0E08;
  static constexpr uint32_t kSpace = 0x3920;
  enum Mode { kRecordMode = 0, kSendMode = 1 };
  enum EditField { kNoField = 0, kIdEdit = 1, kPasswordEdit = 2 };
  static constexpr std::array<const char*, 5> kStatusTexts = {
      "Initializing Internet..", "Finding Server..", "Connecting Server..", "Posting Score..",
      "Send Process Complete"};
  static constexpr const char* kRecordStatus = "Write to File - Ranking.dat";
  static constexpr const char* kRegisteringStatus = "Registering New ID..";
  static constexpr const char* kRegisteredStatus = "Registered New ID";
  // How long "Registered New ID" stays up at least before the send completes, in microseconds.
  static constexpr uint32_t kRegisteredShown = 1'000'000;

  VDLgSend(App& app, DialogSounds& sounds) : VDLg(app, sounds, kRect) { colour_index_ = kColour; }
  bool Create() override;
  void Prepare() override { Prepare(mode_); }
  // Opens the dialog in `mode` (kRecordMode or kSendMode).
  void Prepare(int mode);
  void Draw() override;
  bool OnKeyDown(uint32_t message) override;
  bool OnMouseDown(const platform::InputEvent& event) override;
  void OnMouseMove(const platform::InputEvent& event) override;

  // The played score, copied by the result screen when it opens.
  void SetScore(const ProtectedInt& score) { score_copy_ = score; }
  // Clears the done flag (the result screen has seen it).
  void ClearDone() { done_ = false; }
  // Whether a record was written since the last call (the result screen then closes the dialog).
  bool TakeCloseRequest();
  // Follows a send in flight (called by Draw every frame).
  void Poll();

  int Mode() const { return mode_; }
  int Editing() const { return edit_field_; }
  int StatusIndex() const { return status_index_; }
  bool SavePassword() const { return save_password_ != 0; }
  bool Sending() const { return sender_.Busy(); }
  // Tests hold the sends and records of this dialog at their steps (see RankSender::SetHold).
  void SetSendHold(RankSender::Hold hold) { sender_.SetHold(std::move(hold)); }
  // The status line as drawn.
  std::string StatusLine() const;
  // The path of the ranking record: "Ranking.dat" in the edition's data folder.
  std::string RecordPath() const;
  // What the query of this play says (without time and nonce).
  RankQueryFields QueryFields() const;

 private:
  bool OkAction();
  void Record();
  void Send();
  bool CloseKeepingCheckBox();
  void StartTyping(int16_t field);
  void CancelSend();
  void ForgetRefusedPassword();
  // The status line of a send not started yet: the server it goes to.
  std::string ServerLine() const;
  // Follows a send: its phase becomes the status; "Registered New ID" stays up a moment.
  void FollowSend();

  int save_password_ = 1;
  int mode_ = kRecordMode;
  int16_t edit_field_ = kNoField;
  int16_t status_index_ = 0;
  std::string failure_;  // shown instead of the status text after a failure
  std::string progress_;  // shown instead of the status text while a new ID is registered
  ProtectedInt score_copy_;
  RankSender sender_;
  bool sending_ = false;    // a send or record of this opening is followed
  std::string password_sent_;  // the password of that send, until its answer
  bool started_ = false;    // a send of this opening was started (the status line no longer names the server)
  bool close_request_ = false;
  bool registered_shown_ = false;  // "Registered New ID" is up, since registered_since_
  uint32_t registered_since_ = 0;
  Sprite* back_record_ = nullptr;
  Sprite* back_send_ = nullptr;
  Sprite* check_ = nullptr;
  Sprite* ok_ = nullptr;
  Sprite* cancel_ = nullptr;
};

}  // namespace tam
