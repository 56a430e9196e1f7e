#pragma once
#include <cstdint>
#include <random>
#include <vector>

namespace tam::bms {

// The chart's control flow: #RANDOM / #SETRANDOM choose a number, #IF / #ELSEIF / #ELSE /
// #ENDIF keep the lines of one branch, #ENDRANDOM closes the choice. Blocks nest; a chart that
// ends inside a block simply ends there. Nesting deeper than kMaxDepth is counted but every
// line inside it is dropped.
class RandomBlocks {
 public:
  static constexpr size_t kMaxDepth = 64;

  // Numbers come from `generator`, which the caller seeds; #RANDOM n draws 1..n.
  explicit RandomBlocks(std::mt19937& generator) : generator_(generator) {}

  // True when ordinary lines at this point are read.
  bool Active() const { return overflow_ == 0 && (frames_.empty() || frames_.back().active); }

  // #RANDOM n (n < 1 chooses 0, which no #IF matches); draws only inside a read branch.
  void Random(int64_t n);
  // #SETRANDOM n.
  void SetRandom(int64_t n);
  // #IF n opens a block.
  void If(int64_t n);
  // #ELSEIF n, #ELSE, #ENDIF (ignored outside a block).
  void ElseIf(int64_t n);
  void Else();
  void EndIf();
  // #ENDRANDOM: forgets the number of the current level.
  void EndRandom();

 private:
  struct Frame {
    bool parent_active;
    bool taken;   // a branch of this block has been read already
    bool active;  // the current branch is read
  };
  int64_t& Value();

  std::mt19937& generator_;
  std::vector<Frame> frames_;
  std::vector<int64_t> values_;  // the chosen number per nesting level
  size_t overflow_ = 0;          // #IF levels beyond kMaxDepth
};

}  // namespace tam::bms
