#pragma once
#include <array>

#include "options/vdlg.h"

namespace tam {

// The note speed dialog: a gauge of the speed (3..12, shown as 13 - speed) with slower and
// faster arrows, Cancel and OK. Changes take effect at once; Cancel and Esc put back the
// speed the dialog opened with.
class VDLgSpeed : public VDLg {
 public:
  static constexpr platform::Rect kRect{205, 124, 451, 188};
  static constexpr platform::Rect kGauge{218, 134, 434, 146};
  enum Button { kSlower, kFaster, kCancel, kOk, kButtonCount };
  static const std::array<platform::Rect, kButtonCount> kButtons;

  VDLgSpeed(App& app, DialogSounds& sounds) : VDLg(app, sounds, kRect) {}
  bool OnKeyDown(uint32_t message) override;
  void Prepare() override;
  void Draw() override;
  bool OnMouseDown(const platform::InputEvent& event) override;
  void OnMouseMove(const platform::InputEvent& event) override;

  // The gauge's fill edge for speed `value`.
  static int GaugeEdge(int value) { return kGauge.left + (16 - value) * 216 / 13; }
  // The speed a click at `x` in the gauge asks for (13..15 at the left are no speed).
  static int SpeedAt(int x) { return 15 - (13 * (x - kGauge.left)) / 216; }
  int Edge() const { return edge_; }

 private:
  int Value() const;
  int saved_ = 0;
  int edge_ = kGauge.left;
  Sprite* gauge_ = nullptr;
  std::array<Sprite*, kButtonCount> highlights_{};
};

// The volume dialog: a gauge of the master volume (0..100 in steps of 5) with -5 and +5,
// Cancel and OK. Changes are heard at once; Cancel and Esc put back the volume the dialog
// opened with. A click on the gauge sets the volume there and applies it with its step sound.
class VDLgVolume : public VDLg {
 public:
  static constexpr platform::Rect kRect{273, 187, 519, 251};
  static constexpr platform::Rect kGauge{286, 197, 502, 209};
  enum Button { kDown, kUp, kCancel, kOk, kButtonCount };
  static const std::array<platform::Rect, kButtonCount> kButtons;

  VDLgVolume(App& app, DialogSounds& sounds) : VDLg(app, sounds, kRect) {}
  bool OnKeyDown(uint32_t message) override;
  void Prepare() override;
  void Draw() override;
  bool OnMouseDown(const platform::InputEvent& event) override;
  void OnMouseMove(const platform::InputEvent& event) override;

  static int GaugeEdge(int volume) { return kGauge.left + volume * 216 / 100; }
  // The volume a click at `x` in the gauge sets: a multiple of 5 from 0 to 100.
  static int VolumeAt(int x) { return 5 * ((21 * (x - kGauge.left)) / 216); }

 private:
  int Volume() const;
  // Steps the master volume by `step` (with its sound) and follows it with the gauge.
  void Step(int step);
  int saved_ = 0;
  int edge_ = kGauge.left;
  Sprite* gauge_ = nullptr;
  std::array<Sprite*, kButtonCount> highlights_{};
};

}  // namespace tam
