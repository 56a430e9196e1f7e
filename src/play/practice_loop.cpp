/*
 * Keeps the two edges in order whichever one moves, with bar 1 as the lowest, so that a loop that
 * is on spans at least one bar.
 */
#include "play/practice_loop.h"

#include <algorithm>
#include <utility>

namespace tam {

void PracticeLoop::MarkStart(int bar) {
  first_ = std::max(bar, 1);
  if (last_ && *last_ < *first_) last_ = first_;
}

void PracticeLoop::MarkEnd(int bar) {
  last_ = std::max(bar, 1);
  if (!first_) first_ = last_;
  // A start at 5 and an end marked at 3 become 3 to 5.
  if (*last_ < *first_) std::swap(first_, last_);
}

void PracticeLoop::Clear() {
  first_.reset();
  last_.reset();
  chosen_ = Edge::kStart;
}

void PracticeLoop::Step(int bars, int current) {
  if (!On()) {
    // This first step only creates the loop; `bars` is not applied.
    first_ = last_ = std::max(current, 1);
    return;
  }
  if (chosen_ == Edge::kStart) {
    first_ = std::max(*first_ + bars, 1);
    // Moving the start of loop 4 to 4 by 1 gives 5 to 5.
    if (*last_ < *first_) last_ = first_;
  } else {
    last_ = std::max(*last_ + bars, 1);
    if (*last_ < *first_) first_ = last_;
  }
}

}  // namespace tam
