#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "gfx/graphic_manager.h"
#include "play/practice_loop.h"
#include "play/scroll.h"
#include "play/song_practice.h"

namespace tam {

class App;

// What a practice bar shows of the play's transport, taken under the play's lock.
struct PracticeShown {
  bool practice = false;  // the board is drawn only in a practice play
  int bar = 1;            // the bar being played (heard)
  int speed_percent = 100;
  std::optional<int> loop_first, loop_last;
  bool end_edge_chosen = false;
  LoopPass pass;
  std::optional<LoopPass> last_pass;
  enum class Wait { kNone, kOff, kOn, kWaiting } wait = Wait::kNone;  // kNone: a chart, which never waits
  std::array<bool, kLaneCount> wait_lanes{};
  PauseState pause = PauseState::kRunning;
  double count_in_left = 0;   // of the count-in's beat
  int64_t loop_start = 0;     // ticks of the loop's first bar's start and of its end
  int64_t loop_end = 0;
};

// The texts of the board's windows for `shown`: the bar, speed, loop, chosen edge, pass and
// wait rows.
struct PracticeTexts {
  std::string bar, speed, loop, edge, pass, wait;
};
PracticeTexts PracticeBoardTexts(const PracticeShown& shown);
// The keys of a play screen's transport, by their messages; the practice ones act only in a
// practice play, and each only when its key plays no lane.
enum class PracticeKey { kNone, kPause, kSlower, kFaster, kLoopStart, kLoopEnd, kLoopOff, kOtherEdge,
                         kEdgeEarlier, kEdgeLater, kWait };
PracticeKey PracticeKeyOf(uint32_t message);
// The key's virtual-key code (what the lane settings name), 0 for none.
int PracticeKeyVirtualCode(uint32_t message);

// The practice board over the EQ meter, the loop's marks on the note field, the lanes the
// waiting music waits for, and the pause sign over the field: the play screens' view of the
// transport. Its pictures are loaded at each Enter.
class PracticeBar {
 public:
  // Whether the screen shows the board and the sign as pictures (their palette is the game
  // screen's) or the pause as text only (the skin screen's pictures have their own).
  enum class Pictures { kNo, kYes };

  explicit PracticeBar(App& app) : app_(app) {}
  // Loads the board and the sign when `pictures` (after the GraphicManager was emptied) and
  // picks the text colours from the screen's palette.
  void Load(Pictures pictures);
  // The board with its texts.
  void DrawBoard(const PracticeShown& shown);
  // The loop's first bar line and its end across the field of `layout`, where they stand at
  // `clock` and `speed`.
  void DrawLoopMarks(const PracticeShown& shown, int32_t clock, int speed, const NoteFieldLayout& layout);
  // Frames round the line where each lane waited for lies.
  void DrawWaitLanes(const PracticeShown& shown, uint32_t wall_clock);
  // The pause sign (while paused or counting in) with "PAUSE", or "READY" and the beat's bar.
  void DrawPause(const PracticeShown& shown);
  // The texts the last DrawBoard wrote.
  const PracticeTexts& TextsShown() const { return texts_; }

 private:
  App& app_;
  Sprite* board_ = nullptr;
  Sprite* sign_ = nullptr;
  uint8_t lit_ = 0, dim_ = 0, alert_ = 0, good_ = 0, start_mark_ = 0, end_mark_ = 0, ink_ = 0;
  PracticeTexts texts_;
};

}  // namespace tam
