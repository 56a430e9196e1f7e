#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "options/vdlg.h"
#include "platform/controller_map.h"
#include "settings/settings.h"

namespace tam {

class TextFont;

// The note keys dialog: seven key boxes (do to si) showing the key names of a working copy,
// Cancel, Default and OK. A key pressed while a box has the focus is captured for that box and
// the focus moves on; OK and Enter store the copy as the lane keys, Cancel and Esc drop it.
// A game controller's control is captured the same way, for the device it belongs to: under
// each box the dialog shows that device's control of the lane (the device whose control went
// down last, or the first connected; without one, a gamepad's default map). The controls that
// give Enter and Esc (Start and Back) are never captured: they keep or drop as Enter and Esc do.
// OK keeps every device's copy in the settings, by device name.
class VDLgKey : public VDLg {
 public:
  static constexpr platform::Rect kRect{109, 171, 535, 340};
  static constexpr uint8_t kNameColor = 255;
  static constexpr uint8_t kFocusColor = 152;
  enum Button { kCancel, kDefault, kOk, kButtonCount };
  static const std::array<platform::Rect, kButtonCount> kButtons;
  using Keys = std::array<uint32_t, kLaneKeyCount>;

  VDLgKey(App& app, DialogSounds& sounds);
  ~VDLgKey() override;
  // Makes the face of the help's second line.
  bool Create() override;
  bool OnKeyDown(uint32_t message) override;
  bool OnControl(const platform::ControllerInfo& device, platform::Control control) override;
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
  // The device whose controls show under the boxes (empty: none is connected), its kind, and the
  // controls shown.
  const std::string& ShownDevice() const { return shown_device_; }
  const platform::LaneControls& ShownControls() const;
  // The second line of the help, as the last frame wrote it.
  const FittedText& HelpShown() const { return help_shown_; }

 private:
  // The working copy of a device's lanes (made from the settings when first needed).
  platform::LaneControls& CopyOf(const std::string& device, platform::ControllerKind kind);
  void Show(const platform::ControllerInfo& device);
  // Stores the working copies: the keys and every device's lanes.
  void Store();
  // The help's second line: the shown device's name (cut to leave room) and how to keep or drop.
  std::string HelpLine(const TextFont& font) const;

  Keys copy_{};
  std::vector<ControllerLanes> pad_copies_;  // the devices touched since the dialog opened
  std::string shown_device_;
  platform::ControllerKind shown_kind_ = platform::ControllerKind::kGamepad;
  FittedText help_shown_;
  std::unique_ptr<TextFont> help_font_;  // the face of the help line in the dialog's picture
  int16_t hovered_ = -1;
  std::array<Sprite*, kButtonCount> highlights_{};
};

}  // namespace tam
