#pragma once
#include <array>

#include "options/midi_port_choice.h"
#include "options/vdlg.h"

namespace tam {

// The MIDI output port dialog: the list of ports (the one in use brighter, the selected row
// lit), Cancel and OK. Nothing changes until OK or Enter makes the selected port the output;
// when that port cannot be used the dialog stays open.
class VDLgPort : public VDLg {
 public:
  static constexpr platform::Rect kRect{110, 171, 536, 360};
  // The list field: eight rows of 16 pixels above the buttons.
  static constexpr int kRowHeight = 16;
  static constexpr int kVisibleRows = 8;
  static constexpr platform::Rect kTextArea{124, 185, 513, 185 + kVisibleRows * kRowHeight};
  static constexpr uint8_t kRowColor = 64;
  enum Button { kCancel, kOk, kButtonCount };
  static const std::array<platform::Rect, kButtonCount> kButtons;

  VDLgPort(App& app, DialogSounds& sounds, MidiPortChoice& ports) : VDLg(app, sounds, kRect), ports_(&ports) {}
  bool OnKeyDown(uint32_t message) override;
  void Prepare() override;
  void Draw() override;
  bool OnMouseDown(const platform::InputEvent& event) override;
  void OnMouseMove(const platform::InputEvent& event) override;

  // The list the dialog shows and chooses from (the sound engine's, or another for tests).
  void UsePorts(MidiPortChoice& ports) { ports_ = &ports; }
  int Selected() const { return selected_; }
  int Hovered() const { return hovered_; }
  // The first list row shown (the list scrolls to keep the selected row in view).
  int FirstRow() const { return first_row_; }

 private:
  bool Choose();  // SelectPort with the selected row; true when it is in use
  void Scroll();

  MidiPortChoice* ports_;
  int selected_ = 0;
  int first_row_ = 0;
  int16_t hovered_ = -1;
  std::array<Sprite*, kButtonCount> highlights_{};
};

}  // namespace tam
