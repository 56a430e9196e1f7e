#include "select/select_list.h"

#include <algorithm>
#include <cctype>

namespace tam {

using namespace select_list;

void MoveList(ListPosition& p, ListMove move, int count) {
  switch (move) {
    case ListMove::kHome:
      p.cursor = 0;
      p.top = 0;
      break;
    case ListMove::kEnd:
      p.cursor = count;
      // Scrolls only as far as needed to show the cursor.
      p.top = std::max(p.top, p.cursor - kPageLines);
      break;
    case ListMove::kPageUp:
      p.cursor = std::max(p.cursor - kPageLines, 0);
      p.top = std::min(p.top, p.cursor);
      break;
    case ListMove::kPageDown:
      p.cursor = std::min(p.cursor + kPageLines, count);
      p.top = std::max(p.top, p.cursor - kPageLines);
      break;
    case ListMove::kUp:
      if (p.cursor > 0) {
        if (p.cursor == p.top) --p.top;
        --p.cursor;
      }
      break;
    case ListMove::kDown:
      if (p.cursor < count) {
        if (p.cursor - p.top == kPageLines) ++p.top;
        ++p.cursor;
      }
      break;
  }
}

int ThumbHeight(int count) {
  // 2688 is 21 * 128, so up to 21 lines need no thumb: count 20 gives 128 and thus 0, count 21
  // gives 122 and a height of 284.
  const int unit = 2688 / (std::max(count, 0) + 1);
  return unit >= 128 ? 0 : unit * kTrackSpan / 128;
}

int ThumbTop(int top, int count) {
  return kTrackTop + (top * 128 / (std::max(count, 0) + 1)) * kTrackSpan / 128;
}

int TopFromThumb(int thumb_top, int count) {
  return (std::max(count, 0) + 1) * (thumb_top - kTrackTop) / kTrackSpan;
}

int ClampThumbTop(int thumb_top, int height) {
  return std::clamp(thumb_top, kTrackTop, std::max(kTrackTop, kTrackBottom - height));
}

std::optional<int> HighlightRow(const ListPosition& p) {
  const int d = p.cursor - p.top;
  if (d < 0 || d > kPageLines) return std::nullopt;
  return d;
}

std::optional<int> LineAt(int top, int y, int count) {
  const int line = top + (y - kListRect.top) / kLineHeight;
  // Division truncates toward zero, so a y just above the list would pass as its first row without
  // this test.
  if (y < kListRect.top || line > count) return std::nullopt;
  return line;
}

bool IsDoublePress(std::optional<uint32_t> previous, uint32_t now) {
  // Unsigned subtraction stays right when the 32-bit clock wraps.
  return previous && now - *previous < kDoublePressMicros;
}

bool AppendNameCharacter(std::string& name, char c) {
  if (name.size() >= kNameMax || !std::isalnum(static_cast<unsigned char>(c))) return false;
  name.push_back(c);
  return true;
}

void RemoveNameCharacter(std::string& name) {
  if (!name.empty()) name.pop_back();
}

int StepPart(int part, int delta, int part_count) {
  if (part_count <= 0) return 0;
  // The remainder can be negative, so part_count is added: from part 0 of 3, -1 gives 2.
  return ((part + delta) % part_count + part_count) % part_count;
}

}  // namespace tam
