/*
 * Tracks which chart lines are read with a stack of frames, one per open #IF, and a chosen number
 * per level, index 0 being outside every block. If and EndIf push and pop; ElseIf and Else switch
 * the top frame's branch. While overflow_ is above 0, only If and EndIf act, which keeps the
 * nesting paired.
 */
#include "song/bms/random_blocks.h"

namespace tam::bms {

int64_t& RandomBlocks::Value() {
  if (values_.size() <= frames_.size()) values_.resize(frames_.size() + 1, 0);
  return values_[frames_.size()];
}

void RandomBlocks::Random(int64_t n) {
  if (!Active()) return;
  // Taken from the raw generator output so that a seed gives the same chart everywhere.
  Value() = n < 1 ? 0 : 1 + static_cast<int64_t>(generator_() % static_cast<uint64_t>(n));
}

void RandomBlocks::SetRandom(int64_t n) {
  if (!Active()) return;
  Value() = n;
}

void RandomBlocks::If(int64_t n) {
  if (overflow_ > 0 || frames_.size() >= kMaxDepth) {
    ++overflow_;
    return;
  }
  // Worked out before the push, while Value() still means the level around the new block.
  const bool parent = Active();
  const bool match = parent && Value() == n;
  frames_.push_back({parent, match, match});
}

void RandomBlocks::ElseIf(int64_t n) {
  if (overflow_ > 0 || frames_.empty()) return;
  Frame& frame = frames_.back();
  frame.active = false;
  if (!frame.parent_active || frame.taken) return;
  // The number of the level that holds this block.
  const int64_t value = frames_.size() - 1 < values_.size() ? values_[frames_.size() - 1] : 0;
  if (value == n) frame.active = frame.taken = true;
}

void RandomBlocks::Else() {
  if (overflow_ > 0 || frames_.empty()) return;
  Frame& frame = frames_.back();
  frame.active = frame.parent_active && !frame.taken;
  frame.taken = true;
}

void RandomBlocks::EndIf() {
  if (overflow_ > 0) {
    --overflow_;
    return;
  }
  if (frames_.empty()) return;
  frames_.pop_back();
  // Drops the numbers chosen inside the closed block, so the next block at that depth starts from
  // 0.
  if (values_.size() > frames_.size() + 1) values_.resize(frames_.size() + 1);
}

void RandomBlocks::EndRandom() {
  if (!Active()) return;
  Value() = 0;
}

}  // namespace tam::bms
