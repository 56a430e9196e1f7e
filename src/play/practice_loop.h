#pragma once
#include <cstdint>
#include <optional>

#include "play/bar_map.h"

namespace tam {

// A practice loop over whole bars: from the start of its first bar to the end of its last, the
// song jumps back to the first bar whenever it reaches the end of the last. Its two edges are
// marked at the bar being played or moved bar by bar (the chosen edge); a loop is on once both
// are set.
class PracticeLoop {
 public:
  enum class Edge { kStart, kEnd };

  // The loop begins with bar `bar` (its end moves along when it lay before it).
  void MarkStart(int bar);
  // The loop ends with bar `bar` (with its start when none was marked; the two change places
  // when it lies before the start).
  void MarkEnd(int bar);
  // No loop any more; the start is the chosen edge again.
  void Clear();
  // The edge the next Step moves: the other one.
  void ChooseOtherEdge() { chosen_ = chosen_ == Edge::kStart ? Edge::kEnd : Edge::kStart; }
  // Moves the chosen edge `bars` bars (never before bar 1, the other edge moving along so the
  // start never lies after the end); without a loop, first makes one of the bar `current`.
  void Step(int bars, int current);

  bool On() const { return first_ && last_; }
  std::optional<int> FirstBar() const { return first_; }
  std::optional<int> LastBar() const { return last_; }
  Edge Chosen() const { return chosen_; }
  // Where the loop begins and where the song jumps back (the start of the bar after its last);
  // the loop must be on.
  int64_t StartTick(const BarMap& bars) const { return bars.StartOf(*first_); }
  int64_t EndTick(const BarMap& bars) const { return bars.StartOf(*last_ + 1); }

 private:
  std::optional<int> first_, last_;
  Edge chosen_ = Edge::kStart;
};

// How a pass through a loop went: the notes of the player's part in the section, and how many
// of them were hit (a press judged a Hit).
struct LoopPass {
  int number = 0;  // 1 for the first pass since the loop was set
  int notes = 0;
  int hits = 0;
  // Whole percent of the notes hit (100 for a section without notes).
  int Percent() const { return notes > 0 ? hits * 100 / notes : 100; }
};

}  // namespace tam
