/*
 * Checks SortedTree, a binary search tree that owns its entries and keeps itself balanced, and the
 * song ordering and child lookup that rest on it. Integer keys go in through Add and come back
 * through Walk, which uses the tree's own Begin and Next. Reference, Run, Height and Balanced read
 * the node links directly, so they judge the tree's shape and order independently of its walk.
 * Insert takes a unique_ptr by reference: it returns 1 and empties the pointer, or returns 0 and
 * leaves the refused entry in it.
 */
#include "song/sorted_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "platform/trace.h"
#include "song/library_folder.h"
#include "song/song_library.h"

namespace tam {
namespace {

// The counter sees the int constructor and the destructor, not the implicit copy, so keys must
// stay behind pointers: a copied Key would lower alive without having raised it.
struct Key {
  int value = 0;
  static inline int alive = 0;
  explicit Key(int v) : value(v) { ++alive; }
  ~Key() { --alive; }
};
int CompareKeys(const Key& a, const Key& b) { return (a.value > b.value) - (a.value < b.value); }
using KeyTree = SortedTree<Key>;

// A refused key is still in the local pointer and is freed on return, so a duplicate leaves
// Key::alive where it was.
int Add(KeyTree& tree, int value) {
  auto key = std::make_unique<Key>(value);
  return tree.Insert(key);
}

// The walk's position is kept in the tree, so calling this restarts a walk already under way on
// the same tree.
std::vector<int> Walk(KeyTree& tree, KeyTree::Order order) {
  std::vector<int> seen;
  tree.Begin(order);
  while (Key* key = tree.Next()) seen.push_back(key->value);
  return seen;
}

// Reference walks, recursive, over the same nodes.
void Reference(const KeyTree::Node* node, KeyTree::Order order, std::vector<int>& out) {
  if (!node) return;
  // One recursion serves the three orders, and only the moment of the push differs. For 2 above 1
  // and 3, pre-order gives 2 1 3, in-order 1 2 3 and post-order 1 3 2.
  if (order == KeyTree::Order::kPreOrder) out.push_back(node->entry->value);
  Reference(node->left, order, out);
  if (order == KeyTree::Order::kInOrder) out.push_back(node->entry->value);
  Reference(node->right, order, out);
  if (order == KeyTree::Order::kPostOrder) out.push_back(node->entry->value);
}

// Counts links while keeping to one side, which is not the height of that side: a left child that
// has only a right child gives a left run of 1. The node must not be null.
int Run(const KeyTree::Node* node, bool left) {
  int n = 0;
  for (node = left ? node->left : node->right; node; node = left ? node->left : node->right) ++n;
  return n;
}
// Height in links, so a leaf is 0 and a chain of three nodes is 2. The node itself must not be
// null; missing children are guarded here.
int Height(const KeyTree::Node* node) {
  if (!node->left && !node->right) return 0;
  return 1 + std::max(node->left ? Height(node->left) : 0, node->right ? Height(node->right) : 0);
}

// The balance rule, measured from the links alone: the left and right runs differ by at most
// one, and where they differ the height is no more than their sum.
bool Balanced(const KeyTree::Node* node, std::string& where) {
  if (!node) return true;
  const int l = Run(node, true), r = Run(node, false), h = Height(node);
  // Both clauses are needed. The chain 1, 2, 3 has L=0 R=2 and fails the first. The bent chain 3,
  // 1, 2 has L=1 R=0, which the first accepts, but its height of 2 exceeds 1 and fails the second.
  if (std::abs(l - r) >= 2 || (l != r && h > l + r)) {
    where = "at " + std::to_string(node->entry->value) + ": L=" + std::to_string(l) + " R=" +
            std::to_string(r) + " H=" + std::to_string(h);
    return false;
  }
  // The short circuit stops at the first failing node, so where describes that one and is not
  // overwritten.
  return Balanced(node->left, where) && Balanced(node->right, where);
}

TEST(SortedTree, ThreeInsertsRotateOnceInTheNamedWay) {
  struct Case {
    std::vector<int> inserts;
    const char* text;
  };
  // Straight chains need a single rotation and bent ones a double, yet each writes just one line.
  // With 2 inserted first the tree is level already and the trace stays empty.
  const Case cases[] = {
      {{1, 2, 3}, "Rotate Left\n"},
      {{3, 2, 1}, "Rotate Right\n"},
      {{1, 3, 2}, "Double Rotate Left\n"},
      {{3, 1, 2}, "Double Rotate Right\n"},
      {{2, 1, 3}, ""},
  };
  for (const Case& c : cases) {
    KeyTree tree(CompareKeys);
    // A new capture for each case keeps the text to that case's own rotations.
    platform::TraceCapture trace;
    testing::internal::CaptureStdout();
    for (int v : c.inserts) ASSERT_EQ(Add(tree, v), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the rotations are traced, never printed";
    EXPECT_EQ(trace.Text(), c.text) << c.inserts[0] << c.inserts[1] << c.inserts[2];
    ASSERT_NE(tree.Root(), nullptr);
    EXPECT_EQ(tree.Root()->entry->value, 2);
    // Asserted rather than expected, because the next lines dereference both children.
    ASSERT_TRUE(tree.Root()->left && tree.Root()->right);
    EXPECT_EQ(tree.Root()->left->entry->value, 1);
    EXPECT_EQ(tree.Root()->right->entry->value, 3);
    EXPECT_EQ(Walk(tree, KeyTree::Order::kInOrder), (std::vector<int>{1, 2, 3}));
  }
}

TEST(SortedTree, TitlesABCInOrderWriteRotateLeftOnceAndLeaveBAtTheRoot) {
  SortedTree<SongEntry> tree(CompareSongEntries);
  platform::TraceCapture trace;
  testing::internal::CaptureStdout();
  for (const char* title : {"A", "B", "C"}) {
    auto entry = std::make_unique<SongEntry>();
    entry->title = title;
    ASSERT_EQ(tree.Insert(entry), 1);
    // An accepted entry now belongs to the tree, so the caller's pointer must be empty.
    EXPECT_EQ(entry, nullptr);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(trace.Text(), "Rotate Left\n");
  EXPECT_EQ(tree.Root()->entry->title, "B");
  EXPECT_EQ(tree.Root()->left->entry->title, "A");
  EXPECT_EQ(tree.Root()->right->entry->title, "C");
}

TEST(SortedTree, EqualEntryIsRefusedAndStaysWithTheCaller) {
  SortedTree<SongEntry> tree(CompareSongEntries);
  auto first = std::make_unique<SongEntry>();
  first->title = "Song";
  ASSERT_EQ(tree.Insert(first), 1);
  auto second = std::make_unique<SongEntry>();
  // Differs from the first title in case alone, which CompareSongEntries treats as equal.
  second->title = "SONG";
  EXPECT_EQ(tree.Insert(second), 0);
  EXPECT_EQ(tree.LastError(), SortedTree<SongEntry>::Error::kDuplicate);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->title, "SONG");
  EXPECT_EQ(tree.Count(), 1);
  tree.Begin(SortedTree<SongEntry>::Order::kInOrder);
  // The stored entry keeps its own spelling; the refused one neither replaces nor alters it.
  EXPECT_EQ(tree.Next()->title, "Song");
  EXPECT_EQ(tree.Next(), nullptr);
  // The refused insert left the path stack clean: the next insert works.
  auto third = std::make_unique<SongEntry>();
  third->title = "Other";
  EXPECT_EQ(tree.Insert(third), 1);
  EXPECT_EQ(tree.Count(), 2);
}

TEST(SortedTree, RandomInsertsStaySortedBalancedAndEveryWalkVisitsEachNodeOnce) {
  for (int size : {1, 2, 7, 64, 500}) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
      std::mt19937 random(seed);
      std::vector<int> values(static_cast<size_t>(size));
      std::iota(values.begin(), values.end(), 0);
      // Ascending input would turn a tree without balancing into one long chain.
      if (seed > 1) std::shuffle(values.begin(), values.end(), random);  // seed 1: ascending
      KeyTree tree(CompareKeys);
      for (size_t i = 0; i < values.size(); ++i) {
        ASSERT_EQ(Add(tree, values[i]), 1);
        ASSERT_EQ(tree.Count(), static_cast<int>(i + 1));
        std::string where;
        ASSERT_TRUE(Balanced(tree.Root(), where)) << "size " << size << " seed " << seed << " after " << i + 1 << " " << where;
        // A repeated value is refused without changing anything.
        ASSERT_EQ(Add(tree, values[i / 2]), 0);
      }
      std::vector<int> sorted(values);
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(Walk(tree, KeyTree::Order::kInOrder), sorted);
      for (auto order : {KeyTree::Order::kInOrder, KeyTree::Order::kPreOrder, KeyTree::Order::kPostOrder}) {
        std::vector<int> expected;
        Reference(tree.Root(), order, expected);
        EXPECT_EQ(Walk(tree, order), expected) << "order " << static_cast<int>(order) << " size " << size;
      }
      // Balanced by the rule means shallow: at most twice log2 of the count.
      EXPECT_LE(Height(tree.Root()), 2 * std::max(1.0, std::log2(size)));
    }
  }
}

TEST(SortedTree, WalkFromANodeCoversItsSubtreeOnly) {
  KeyTree tree(CompareKeys);
  for (int v = 1; v <= 15; ++v) Add(tree, v);
  auto* start = const_cast<KeyTree::Node*>(tree.Root()->left);
  std::vector<int> expected;
  Reference(start, KeyTree::Order::kInOrder, expected);
  // The root lies outside its own left subtree, so a walk that ignored its start or climbed above
  // it would return extra keys.
  tree.Begin(KeyTree::Order::kInOrder, start);
  std::vector<int> seen;
  while (Key* key = tree.Next()) seen.push_back(key->value);
  EXPECT_EQ(seen, expected);
  EXPECT_LT(seen.size(), 15u);
}

TEST(SortedTree, EmptyTreeWalksNothing) {
  KeyTree tree(CompareKeys);
  for (auto order : {KeyTree::Order::kInOrder, KeyTree::Order::kPreOrder, KeyTree::Order::kPostOrder}) {
    tree.Begin(order);
    EXPECT_EQ(tree.Next(), nullptr);
    // Asking again after the end must give null again, not restart or read past the walk.
    EXPECT_EQ(tree.Next(), nullptr);
  }
}

TEST(SortedTree, InsertDuringAWalkKeepsTheWalkGoing) {
  KeyTree tree(CompareKeys);
  for (int v : {20, 10, 30}) Add(tree, v);
  tree.Begin(KeyTree::Order::kInOrder);
  EXPECT_EQ(tree.Next()->value, 10);
  Add(tree, 40);  // below 30, no rotation: the walk's frames survive under the insert's marker
  std::vector<int> rest;
  while (Key* key = tree.Next()) rest.push_back(key->value);
  // 40 went in ahead of the walk's position, so it is still visited, and in its sorted place.
  EXPECT_EQ(rest, (std::vector<int>{20, 30, 40}));
}

TEST(SortedTree, ClearAndDestructionFreeEveryEntry) {
  // The counter is static and shared by the tests, so it is set to a known start before exact
  // counts are compared.
  Key::alive = 0;
  {
    KeyTree tree(CompareKeys);
    // 37 and 300 share no factor, so the products modulo 300 hit each of 0 to 299 once, in
    // scattered order: 0, 37, 74 and so on, with v = 9 giving 33. No insert is refused, hence
    // exactly 300 live keys.
    for (int v = 0; v < 300; ++v) Add(tree, (v * 37) % 300);
    EXPECT_EQ(Key::alive, 300);
    tree.Clear();
    EXPECT_EQ(Key::alive, 0);
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_EQ(tree.Root(), nullptr);
    // Refilling shows that a cleared tree is usable, and leaves 50 entries for the destructor to
    // free at the end of the scope.
    for (int v = 0; v < 50; ++v) Add(tree, v);
    EXPECT_EQ(Key::alive, 50);
  }
  EXPECT_EQ(Key::alive, 0);
}

TEST(SongLibraryOrder, FoldersFirstThenNamesFoldedAToZOnly) {
  // Folders B and a, songs Zeta and alpha: a, B, alpha, Zeta.
  SongEntry folder;
  auto add = [&](const char* title, int is_folder) {
    auto entry = std::make_unique<SongEntry>();
    entry->title = title;
    entry->is_folder = is_folder;
    // A folder has no tree until its first child arrives. The title and is_folder are set before
    // the insert because they decide the entry's place.
    if (!folder.children) folder.children = std::make_unique<SortedTree<SongEntry>>(CompareSongEntries);
    folder.children->Insert(entry);
  };
  add("Zeta", 0);
  add("B", 1);
  add("alpha", 0);
  add("a", 1);
  std::vector<std::string> titles;
  // Children are numbered from 1 and a null ends the loop, so with four entries both 0 and 5 are
  // out of range.
  for (int n = 1; SongEntry* e = NthChild(folder, n); ++n) titles.push_back(e->title);
  EXPECT_EQ(titles, (std::vector<std::string>{"a", "B", "alpha", "Zeta"}));
  EXPECT_EQ(NthChild(folder, 0), nullptr);
  EXPECT_EQ(NthChild(folder, 5), nullptr);
  DestroyTree(folder);
  EXPECT_EQ(folder.children, nullptr);
  EXPECT_EQ(NthChild(folder, 1), nullptr);
}

TEST(SongLibraryOrder, FoldedComparisonTable) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  // The row of "_x" and "Ax" depends on the direction of folding: a raw 'A' (0x41) would sort
  // before '_' (0x5F), while a folded 'a' (0x61) sorts after it.
  const Case cases[] = {
      {"abc", "ABC", 0},
      {"_x", "ax", -1},     // '_' (0x5F) before the letters once A-Z fold to a-z
      {"_x", "Ax", -1},
      {"Z", "a", 1},
      {"ab", "abc", -1},
      {"", "", 0},
      {"\xC3\x89", "\xC3\xA9", -1},  // only A-Z fold: É and é stay different bytes
      {"a\x80", "a\x7F", 1},         // bytes compare unsigned
  };
  for (const Case& c : cases) {
    const int order = CompareFolded(c.a, c.b);
    // Only the sign is compared, so the comparison may return any magnitude.
    EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.a << " vs " << c.b;
  }
}

}  // namespace
}  // namespace tam
