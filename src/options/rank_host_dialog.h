#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "options/vdlg.h"

namespace tam {

// The ranking server dialog: one text field holding the RANKHOST setting, the address scores are
// sent to (an http:// or https:// URL), with Cancel, Clear and OK. The field takes typing from
// the moment the dialog opens (printable characters, Backspace); the line under it names the
// server the address gives (what keys and queries are made for). OK and Enter check the address:
// a sound one (or none) becomes the setting in its written form, anything else is refused with
// a note and the dialog stays open. Cancel and Esc leave the setting as it was.
class VDLgRankHost : public VDLg {
 public:
  static constexpr platform::Rect kRect{110, 304, 536, 446};
  static constexpr platform::Rect kField{124, 362, 512, 380};
  static constexpr platform::Rect kNote{124, 384, 512, 396};
  static constexpr uint8_t kTextColor = 255;
  static constexpr uint32_t kBackspace = 0x0E08;
  enum Button { kCancel, kClear, kOk, kButtonCount };
  static const std::array<platform::Rect, kButtonCount> kButtons;
  static constexpr const char* kRefusedNote = "Not an http:// or https:// address of a server";
  static constexpr const char* kEmptyNote = "No ranking server: scores are not sent";

  VDLgRankHost(App& app, DialogSounds& sounds) : VDLg(app, sounds, kRect) {}
  bool OnKeyDown(uint32_t message) override;
  void Prepare() override;
  void Draw() override;
  bool OnMouseDown(const platform::InputEvent& event) override;
  void OnMouseMove(const platform::InputEvent& event) override;

  // The address as typed so far.
  const std::string& Text() const { return text_; }
  // The line under the field: the server's name, the empty note or the refusal.
  std::string Note() const;
  int Hovered() const { return hovered_; }

 private:
  bool Accept();  // true (and the setting changed) when the text is an address or empty
  // The end of `text_` that fits the field with its caret.
  std::string VisibleText() const;

  std::string text_;
  bool refused_ = false;
  int16_t hovered_ = -1;
  std::array<Sprite*, kButtonCount> highlights_{};
};

}  // namespace tam
