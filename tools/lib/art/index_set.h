#pragma once
#include <bitset>
#include <initializer_list>

namespace tam::tools::art {

// A set of palette indexes (0..255) a picture may be drawn with.
using IndexSet = std::bitset<256>;

// Every index 0..255.
inline IndexSet AllIndexes() { return IndexSet{}.set(); }

// `set` without the listed indexes.
inline IndexSet Without(IndexSet set, std::initializer_list<int> indexes) {
  for (int i : indexes) set.reset(static_cast<size_t>(i));
  return set;
}

}  // namespace tam::tools::art
