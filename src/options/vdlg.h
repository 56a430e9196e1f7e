#pragma once
#include <cstdint>

#include "gfx/fit_text.h"
#include "gfx/graphic_manager.h"
#include "platform/controller_control.h"
#include "platform/input_event.h"
#include "platform/surface.h"
#include "sound/wave_sound.h"

namespace tam {

class App;

// The key messages the dialogs answer (scan code x 256 + character).
namespace dialog_key {
inline constexpr uint32_t kEscape = 0x011B;
inline constexpr uint32_t kEnter = 0x1C0D;
inline constexpr uint32_t kUp = 0x4800;
inline constexpr uint32_t kLeft = 0x4B00;
inline constexpr uint32_t kRight = 0x4D00;
inline constexpr uint32_t kDown = 0x5000;
}  // namespace dialog_key

// The two program-wide dialog sounds: the pointer over a dialog button and a button pressed.
// The options screen owns them and loads them at start-up, so that every dialog (the result
// screen's record and send dialog too) has them from the first frame on.
struct DialogSounds {
  CWaveSound hover;  // "option_Mouse_on.wav"
  CWaveSound click;  // "option_Mouse_decide.wav"
};

// The base of the small modal dialogs drawn over a screen. The owning stage hands it key
// messages and the mouse events that fall inside its rectangle; a true answer closes it.
class VDLg {
 public:
  static constexpr uint8_t kTextColor = 18;

  VDLg(App& app, DialogSounds& sounds, platform::Rect rect) : app_(app), sounds_(sounds), rect_(rect) {}
  virtual ~VDLg() = default;
  VDLg(const VDLg&) = delete;
  VDLg& operator=(const VDLg&) = delete;

  // Called once after construction; false when the dialog cannot work.
  virtual bool Create() { return true; }
  // A key message; true closes the dialog.
  virtual bool OnKeyDown(uint32_t message) { (void)message; return false; }
  // A game controller's control went down; true when the dialog took it for itself (it then gives
  // no key message).
  virtual bool OnControl(const platform::ControllerInfo& device, platform::Control control) {
    (void)device;
    (void)control;
    return false;
  }
  // Called each time the dialog opens (loads its sprites when they are not loaded).
  virtual void Prepare() {}
  // Draws the dialog onto the current drawing context.
  virtual void Draw() {}
  // A press inside the rectangle; true closes the dialog.
  virtual bool OnMouseDown(const platform::InputEvent& event) { (void)event; return false; }
  virtual void OnMouseUp(const platform::InputEvent& event) { (void)event; }
  virtual void OnMouseMove(const platform::InputEvent& event) { (void)event; }
  // Forgets the sprites (the next stage empties the sprite manager); the next Prepare loads them.
  virtual void ReleaseSprites() { loaded_ = false; }

  // The screen rectangle, right and bottom exclusive.
  const platform::Rect& Rect() const { return rect_; }
  bool Contains(int x, int y) const { return rect_.Contains(x, y); }
  // The button under the pointer or chosen by keys, -1 for none (the key dialog: its key box).
  int Focus() const { return focus_; }
  bool Loaded() const { return loaded_; }
  // Raised by a dialog that finished by itself.
  bool Done() const { return done_; }
  // The caption the last frame wrote on the dialog's plate (empty for dialogs without one).
  const FittedText& CaptionShown() const { return caption_shown_; }

 protected:
  // Draws the background at the rectangle's corner and, when `button` is a valid index into
  // `rects`, the highlight `highlights[button]` at that button's corner.
  void DrawFrame(const Sprite* const* highlights, const platform::Rect* rects, int count, int button);
  // Draws `gauge` at the gauge's corner, clipped to (left, top)-(edge, bottom).
  void DrawGauge(const Sprite* gauge, platform::Rect area, int edge);
  // Writes `text` in the small bitmap font, centred on `plate` and fitted to it, in the
  // palette colour nearest to the plate's ink.
  void DrawCaption(const char* text, platform::Rect plate);
  // The index of the first of `count` rectangles that holds (x, y), or -1.
  static int HitTest(const platform::Rect* rects, int count, int x, int y);
  // `index` becomes the hovered button of `hovered`; the hover sound plays when it changes to a
  // button.
  void Hover(int16_t& hovered, int index);

  App& app_;
  DialogSounds& sounds_;
  platform::Rect rect_;
  FittedText caption_shown_;
  Sprite* background_ = nullptr;
  int16_t colour_index_ = kTextColor;
  bool loaded_ = false;
  bool done_ = false;
  int16_t focus_ = -1;
};

}  // namespace tam
