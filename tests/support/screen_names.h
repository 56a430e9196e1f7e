#pragma once
// Names for the screens' text boxes (long Latin, Hangul and Japanese ones and a short one that
// every box shows as it is), and where a drawn text changed a page.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/surface.h"

namespace tam::testing_support {

struct ScreenName {
  const char* what;
  std::string text;
};

// Names longer than any box gives them in the face it asks for, and a short one.
inline std::vector<ScreenName> ScreenNames() {
  return {
      {"long Latin", "Blue Alley Walk in the Long Summer Rain Tonight"},
      {"Hangul", "푸른 골목길을 걷는 긴 여름밤의 노래"},
      {"Japanese", "夜明けの街を走る長い長い夏の歌です"},
      {"short", "Short"},
  };
}

// Where two pages of the same screen differ inside `region`: how many pixels, and the smallest
// rectangle that holds them (empty when none).
struct PageChange {
  int count = 0;
  platform::Rect bounds{};
};

inline PageChange ChangedPixels(const platform::Bitmap& a, const platform::Bitmap& b, platform::Rect region) {
  PageChange change;
  change.bounds = {region.right, region.bottom, region.left, region.top};
  for (int y = region.top; y < region.bottom; ++y)
    for (int x = region.left; x < region.right; ++x) {
      if (a.At(x, y) == b.At(x, y)) continue;
      ++change.count;
      change.bounds = {std::min(change.bounds.left, x), std::min(change.bounds.top, y),
                       std::max(change.bounds.right, x + 1), std::max(change.bounds.bottom, y + 1)};
    }
  if (change.count == 0) change.bounds = {};
  return change;
}

// True when `inner` lies inside `outer` (an empty rectangle lies anywhere).
inline bool Inside(const platform::Rect& inner, const platform::Rect& outer) {
  if (inner == platform::Rect{}) return true;
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

}  // namespace tam::testing_support
