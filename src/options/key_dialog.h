#pragma once
#include <array>
#include <cstdint>

#include "options/vdlg.h"
#include "settings/settings.h"

namespace tam {

// The note keys dialog: seven key boxes (do to si) showing the key names of a working copy,
// Cancel, Default and OK. A key pressed while a box has the focus is captured for that box and
// the focus moves on; OK and Enter store the copy as the lane keys, Cancel and Esc drop it.
class VDLgKey : public VDLg {
 public:
  static constexpr platform::Rect kRect{109, 171, 535, 340};
  static constexpr uint8_t kNameColor = 255;
  static constexpr uint8_t kFocusColor = 152;
  enum Button { kCancel, kDefault, kOk, kButtonCount };
  static const std::array<platform::Rect, kButtonCount> kButtons;
  using Keys = std::array<uint32_t, kLaneKeyCount>;

  VDLgKey(App& app, DialogSounds& sounds) : VDLg(app, sounds, kRect) {}
  bool OnKeyDown(uint32_t message) override;
  void Prepare() override;
  void Draw() override;
  bool OnMouseDown(const platform::InputEvent& event) override;
  void OnMouseMove(const platform::InputEvent& event) override;

  // The key box of lane `i` (0..6).
  static platform::Rect Box(int i) { return {140 + 52 * i, 256, 182 + 52 * i, 284}; }
  // Whether the capture may take virtual-key code `code` (never the mouse buttons, Enter,
  // Esc, the input-language keys or the arrows).
  static bool Capturable(int code);
  // The first capturable code from 0 to 254 whose key is down now, or -1.
  int ScanHeldKey() const;

  const Keys& WorkingCopy() const { return copy_; }
  int Hovered() const { return hovered_; }

 private:
  Keys copy_{};
  int16_t hovered_ = -1;
  std::array<Sprite*, kButtonCount> highlights_{};
};

}  // namespace tam
