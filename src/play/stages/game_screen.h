#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/fit_text.h"
#include "gfx/graphic_manager.h"
#include "play/scroll.h"
#include "song/song_track.h"

namespace tam {

class App;

// What the play screens of our songs and of charts share: the background with the song title,
// the left panel, the keys and their beams, the three gauges and the judgement display. The
// stage that owns it loads it at its Enter and draws with it every frame.
class GameScreen {
 public:
  // A gauge: drawn up to `edge`, with a half step at its end when `half_step`.
  struct Gauge {
    int edge = 0;
    bool half_step = false;
  };
  // The gauge of value p (0..22 half steps).
  static Gauge GaugeFor(int p) { return {500 + 10 * ((p + 1) / 2), (p & 1) != 0}; }

  // The title on the background: in the shown palette's entry 0 (shadow) and the background
  // picture's entry 255 (text), or in the background picture's colours at the places of the shown
  // palette's entries nearest to black (shadow) and white (text).
  enum class TitleColours { kGame, kNearestBlackAndWhite };

  explicit GameScreen(App& app) : app_(app) {}

  // Loads the keys, beams, gauges and panel pictures from the pack and builds the background
  // (the GraphicManager must have been emptied; the screen palette set).
  void Load(TitleColours title_colours, int text_color);
  // The background, then the left panel: key-sound or accompaniment picture 0..2, the hidden
  // picture (0 while hidden), the panel pictures and the speed digit.
  void DrawPanel(int mode_picture, bool hidden, int speed);
  // The seven keys in their drawing order with their beams, from the human part's key state at
  // wall clock `now` (microseconds), and under each key the name of the key that plays its lane
  // in the current settings (so a rebinding shows at once).
  void DrawKeys(const SongTrack& track, uint32_t now);
  // A text of the balloon (tempo, part, time): EngOnly20, centred on x 520 from `y`, in a
  // smaller cut of it when that shows the whole text within the balloon's width, else cut with
  // an ellipsis. Answers how it was shown.
  FittedText DrawBalloonText(int y, uint8_t colour, const std::string& text);
  // The name shown under a lane key for virtual-key code `code`, short enough for the key.
  std::string LaneKeyLabel(uint32_t code) const;
  // The song title as the background shows it: the face of the large font's ladder and the text
  // (whole, or cut with an ellipsis when no face fits it in its field).
  const FittedText& Title() const { return title_; }
  // Progress, tempo and volume gauges.
  void DrawGauges(const Gauge& progress, const Gauge& tempo, const Gauge& volume);
  // The last judgement (its text, and the combo after a press above `combo_threshold` points),
  // the hit rings and the bonus text, for 1000 ticks of `clock`.
  void DrawJudgement(const SongTrack& track, int32_t clock, int combo_threshold, int text_color);
  // Note sprites in `set` (by lane code), each in its clip; the full clip after.
  void DrawNotes(const std::vector<NoteSprite>& sprites, const std::array<Sprite*, 16>& notes,
                 const std::array<Sprite*, 16>& hold_bodies);

 private:
  void BuildBackground(TitleColours title_colours, int text_color);

  App& app_;
  FittedText title_;
  Sprite* background_ = nullptr;
  std::array<Sprite*, 7> key_pressed_{};
  std::array<Sprite*, 7> key_released_{};
  std::array<Sprite*, 5> beams_{};
  Sprite* gauge_ = nullptr;
  Sprite* gauge_half_ = nullptr;
  std::array<Sprite*, 3> mode_pictures_{};
  std::array<Sprite*, 2> hidden_{};
  Sprite* panel_ = nullptr;
  Sprite* panel_speed_ = nullptr;
};

// The name shown under a lane key of the play screen for virtual-key code `code`, short enough
// for the key.
std::string LaneKeyNameUnderKey(const App& app, uint32_t code);
// Under each of the play screen's seven keys, the name of the key that plays its lane in the
// current settings (the play screens, and the tutorial's pictures of them).
void DrawLaneKeyNames(App& app, platform::Surface& dc);

}  // namespace tam
