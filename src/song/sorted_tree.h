#pragma once
#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "platform/trace.h"
#include "song/path_stack.h"

namespace tam {

// One folder's index: a binary search tree of entries that owns them, kept balanced by
// rotations as entries are inserted, walked in order without recursion. No two entries in it
// compare equal. Each rotation is named in the trace.
template <typename Entry>
class SortedTree {
 public:
  // Negative, 0 or positive, as `a` sorts before, with or after `b`.
  using Compare = int (*)(const Entry& a, const Entry& b);

  enum class Error { kNone = 0, kDuplicate = 1, kOutOfMemory = 3, kEmptyPathStack = 4 };
  enum class Order { kInOrder = 0, kPreOrder = 1, kPostOrder = 2 };

  struct Node {
    Node* left = nullptr;
    Node* right = nullptr;
    std::unique_ptr<Entry> entry;
    // Kept for the balance rule so that it costs no walk: the height in links (a leaf has 0)
    // and how many nodes the left and right links lead through from here.
    int height = 0;
    int left_run = 0;
    int right_run = 0;
  };

  explicit SortedTree(Compare compare) : compare_(compare) {}
  // Frees every node and entry, children before parents.
  ~SortedTree() { Clear(); }
  SortedTree(const SortedTree&) = delete;
  SortedTree& operator=(const SortedTree&) = delete;

  // Takes the entry in (1, and `entry` is left empty) or refuses it (0, `entry` stays with the
  // caller): error 1 when an equal entry is there, 3 when memory runs out. A refused insert
  // leaves the tree unchanged. A walk in progress keeps its place on the path stack.
  int Insert(std::unique_ptr<Entry>& entry);

  // Starts a walk in `order` from `start` (the root when null). Any earlier walk is dropped.
  void Begin(Order order, Node* start = nullptr);
  // The next entry of the walk, null at its end.
  Entry* Next() {
    Node* node = NextNode();
    return node ? node->entry.get() : nullptr;
  }
  // The next node of the walk, null at its end. In post-order the node returned may be freed
  // by the caller before the next call: the walk never comes back to it.
  Node* NextNode();

  // Frees every node and entry (post-order) and leaves the tree empty.
  void Clear();

  int Count() const { return count_; }
  Error LastError() const { return error_; }
  const Node* Root() const { return root_; }

 private:
  enum State { kDone = 0, kDescendLeft = 1, kVisit = 2, kDescendRight = 3, kReturn = 4 };
  // Per order: the start state, then the states after the left side, the visit and the
  // right side.
  static constexpr std::array<std::array<State, 4>, 3> kOrderStates = {{
      {kDescendLeft, kVisit, kDescendRight, kReturn},
      {kVisit, kDescendRight, kDescendLeft, kReturn},
      {kDescendLeft, kDescendRight, kReturn, kVisit},
  }};
  // A cycle of rotations is not expected; this bounds the work of one insert all the same.
  static constexpr int kMaxRotationsPerInsert = 256;

  static void Update(Node* node);
  Node* RotateLeft(Node* s);
  Node* RotateRight(Node* s);
  // Applies the balance rule at `s` until it holds there and below the rotated nodes; answers
  // the subtree's new root.
  Node* Rebalance(Node* s);

  Error error_ = Error::kNone;
  Order order_ = Order::kInOrder;
  State state_ = kDone;
  Node* root_ = nullptr;
  Node* cursor_ = nullptr;
  PathStack<Node> path_;
  int count_ = 0;
  Compare compare_;
  int rotations_left_ = 0;
};

template <typename Entry>
void SortedTree<Entry>::Update(Node* node) {
  const Node* l = node->left;
  const Node* r = node->right;
  node->left_run = l ? l->left_run + 1 : 0;
  node->right_run = r ? r->right_run + 1 : 0;
  node->height = std::max(l ? l->height + 1 : 0, r ? r->height + 1 : 0);
}

template <typename Entry>
typename SortedTree<Entry>::Node* SortedTree<Entry>::RotateLeft(Node* s) {
  Node* r = s->right;
  s->right = r->left;
  r->left = s;
  Update(s);
  Update(r);
  return r;
}

template <typename Entry>
typename SortedTree<Entry>::Node* SortedTree<Entry>::RotateRight(Node* s) {
  Node* l = s->left;
  s->left = l->right;
  l->right = s;
  Update(s);
  Update(l);
  return l;
}

// The rule at a node s, with R and L the runs of right and left links from s and H its height:
// R - L >= 2 rotates left; L - R >= 2 rotates right; L < R with H > L + R rotates its right
// child right and then s left; L > R with H > L + R the mirror. After a rotation the nodes
// that moved below the new subtree root are checked first, then the new root itself.
template <typename Entry>
typename SortedTree<Entry>::Node* SortedTree<Entry>::Rebalance(Node* s) {
  while (rotations_left_ > 0) {
    const int l = s->left_run;
    const int r = s->right_run;
    const int h = s->height;
    Node* top = nullptr;
    if (r - l >= 2) {
      platform::Trace("Rotate Left\n");
      top = RotateLeft(s);
      top->left = Rebalance(top->left);
    } else if (l - r >= 2) {
      platform::Trace("Rotate Right\n");
      top = RotateRight(s);
      top->right = Rebalance(top->right);
    } else if (l < r && h > l + r && s->right->left) {
      platform::Trace("Double Rotate Left\n");
      s->right = RotateRight(s->right);
      top = RotateLeft(s);
      top->left = Rebalance(top->left);
      top->right = Rebalance(top->right);
    } else if (l > r && h > l + r && s->left->right) {
      platform::Trace("Double Rotate Right\n");
      s->left = RotateLeft(s->left);
      top = RotateRight(s);
      top->left = Rebalance(top->left);
      top->right = Rebalance(top->right);
    } else {
      return s;
    }
    --rotations_left_;
    Update(top);
    s = top;
  }
  return s;
}

template <typename Entry>
int SortedTree<Entry>::Insert(std::unique_ptr<Entry>& entry) {
  if (!entry) return 0;
  path_.BeginWalk();
  Node* parent = root_;
  while (parent) {
    const int order = compare_(*entry, *parent->entry);
    if (order == 0) {
      error_ = Error::kDuplicate;
      path_.EndWalk();
      return 0;
    }
    const PathDirection direction = order < 0 ? PathDirection::kLeft : PathDirection::kRight;
    path_.Push(parent, direction);
    parent = order < 0 ? parent->left : parent->right;
  }
  Node* node = new (std::nothrow) Node;
  if (!node) {
    error_ = Error::kOutOfMemory;
    path_.EndWalk();
    return 0;
  }
  node->entry = std::move(entry);
  ++count_;
  if (!root_) {
    root_ = node;
    path_.EndWalk();
    return 1;
  }
  // Walk back up, re-attaching each subtree under its parent and applying the rule there.
  rotations_left_ = kMaxRotationsPerInsert;
  Node* subtree = node;
  for (;;) {
    const auto frame = path_.Pop();
    if (frame.direction == PathDirection::kMarker || frame.direction == PathDirection::kEmpty) break;
    Node* p = frame.node;
    const bool left = frame.direction == PathDirection::kLeft || frame.direction == PathDirection::kLeftUnchecked;
    (left ? p->left : p->right) = subtree;
    Update(p);
    const bool check = frame.direction == PathDirection::kLeft || frame.direction == PathDirection::kRight;
    subtree = check ? Rebalance(p) : p;
  }
  root_ = subtree;
  path_.EndWalk();
  return 1;
}

template <typename Entry>
void SortedTree<Entry>::Begin(Order order, Node* start) {
  path_.Clear();
  order_ = order;
  cursor_ = start ? start : root_;
  state_ = cursor_ ? kOrderStates[static_cast<size_t>(order)][0] : kDone;
}

template <typename Entry>
typename SortedTree<Entry>::Node* SortedTree<Entry>::NextNode() {
  const auto& row = kOrderStates[static_cast<size_t>(order_)];
  for (;;) {
    switch (state_) {
      case kDone:
        return nullptr;
      case kDescendLeft:
        if (cursor_->left) {
          path_.Push(cursor_, PathDirection::kLeft);
          cursor_ = cursor_->left;
          state_ = row[0];
        } else {
          state_ = row[1];
        }
        break;
      case kVisit:
        state_ = row[2];
        return cursor_;
      case kDescendRight:
        if (cursor_->right) {
          path_.Push(cursor_, PathDirection::kRight);
          cursor_ = cursor_->right;
          state_ = row[0];
        } else {
          state_ = row[3];
        }
        break;
      case kReturn: {
        const auto frame = path_.Pop();
        if (frame.direction != PathDirection::kLeft && frame.direction != PathDirection::kRight) {
          state_ = kDone;
          cursor_ = nullptr;
          return nullptr;
        }
        cursor_ = frame.node;
        state_ = frame.direction == PathDirection::kLeft ? row[1] : row[3];
        break;
      }
    }
  }
}

template <typename Entry>
void SortedTree<Entry>::Clear() {
  Begin(Order::kPostOrder);
  while (Node* node = NextNode()) delete node;
  root_ = nullptr;
  count_ = 0;
  path_.Clear();
}

}  // namespace tam
