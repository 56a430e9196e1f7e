#pragma once
#include <cstddef>
#include <vector>

namespace tam {

// How a walk left a node: by its left or right link, by a link that is re-attached without a
// balance check, or a marker that separates one walk from the next on the same stack.
enum class PathDirection : int {
  kEmpty = -1,        // what popping an empty stack answers
  kMarker = -2,
  kLeft = 0,
  kRight = 1,
  kLeftUnchecked = 2,
  kRightUnchecked = 3,
};

// The nodes a walk passed through, so that inserting and walking a tree need no recursion.
// Several walks can share one stack: each later one starts after a marker.
template <typename Node>
class PathStack {
 public:
  struct Frame {
    Node* node = nullptr;
    PathDirection direction = PathDirection::kEmpty;
  };

  // Records that the walk left `node` in `direction`.
  void Push(Node* node, PathDirection direction) { frames_.push_back({node, direction}); }
  // Starts a new walk above the frames already there (nothing when the stack is empty).
  void BeginWalk() {
    if (!frames_.empty()) {
      frames_.push_back({nullptr, PathDirection::kMarker});
      ++walks_;
    }
  }
  // The last frame, removed; a marker frame when the current walk has no frames left (the
  // marker stays), and a kEmpty frame when the stack is empty.
  Frame Pop() {
    if (frames_.empty()) {
      last_error_ = static_cast<int>(PathDirection::kEmpty);
      return {};
    }
    if (frames_.back().direction == PathDirection::kMarker) return frames_.back();
    Frame frame = frames_.back();
    frames_.pop_back();
    return frame;
  }
  // Drops the current walk's frames and its marker, leaving the walk below as it was.
  void EndWalk() {
    while (!frames_.empty() && frames_.back().direction != PathDirection::kMarker) frames_.pop_back();
    if (!frames_.empty()) {
      frames_.pop_back();
      --walks_;
    }
  }
  // Drops every frame of every walk.
  void Clear() {
    frames_.clear();
    walks_ = 0;
  }
  bool Empty() const { return frames_.empty(); }
  size_t Size() const { return frames_.size(); }
  // How many walks lie below the current one.
  int Walks() const { return walks_; }
  // 0, or -1 once a pop found the stack empty.
  int LastError() const { return last_error_; }

 private:
  std::vector<Frame> frames_;
  int walks_ = 0;
  int last_error_ = 0;
};

}  // namespace tam
