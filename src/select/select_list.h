#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/surface.h"

namespace tam {

// Where the select screen's list lies and how its cursor, top line and scrollbar move. Line 0
// of a folder is "[..]" (go up); line i >= 1 is the folder's i-th entry.
namespace select_list {

inline constexpr int kVisibleLines = 21;
inline constexpr int kLineHeight = 14;
inline constexpr int kPageLines = 20;  // PgUp/PgDn distance, and the last visible offset
inline constexpr int kTextX = 442;
inline constexpr int kTextY = 129;
inline constexpr platform::Rect kListRect{438, 127, 611, 421};  // text clip and press area
inline constexpr int kBarLeft = 437;
inline constexpr int kBarRight = 613;
inline constexpr int kTrackLeft = 616;
inline constexpr int kTrackRight = 623;  // exclusive: the thumb spans x 616 to 622
inline constexpr int kTrackTop = 128;
inline constexpr int kTrackBottom = 426;
inline constexpr int kTrackSpan = 298;
inline constexpr uint32_t kDoublePressMicros = 250'000;
inline constexpr size_t kNameMax = 8;

}  // namespace select_list

// The cursor and top line of one folder.
struct ListPosition {
  int cursor = 0;
  int top = 0;
};

// The list movements of the keys.
enum class ListMove { kHome, kEnd, kPageUp, kPageDown, kUp, kDown };

// Moves `position` in a folder of `count` entries as the key does; the cursor stays in
// 0..count and the top keeps the cursor within 21 lines when it moves by a line or a page.
void MoveList(ListPosition& position, ListMove move, int count);

// The thumb's height for `count` entries: 2688 / (count + 1) scaled by 298 / 128, or 0 (no
// thumb) when that unit reaches 128.
int ThumbHeight(int count);
// The thumb's top y for the top line `top` of `count` entries.
int ThumbTop(int top, int count);
// The top line for a thumb dragged to `thumb_top`.
int TopFromThumb(int thumb_top, int count);
// Keeps a dragged thumb of `height` inside the track: its top y.
int ClampThumbTop(int thumb_top, int height);

// The highlight bar's visible row (cursor - top), or nullopt when it is off the 21 lines.
std::optional<int> HighlightRow(const ListPosition& position);
// The line index under screen y in the list, or nullopt when it lies past `count` entries.
std::optional<int> LineAt(int top, int y, int count);
// Whether a list press at `now` follows the previous one (none: nullopt) closely enough to
// count as a double press.
bool IsDoublePress(std::optional<uint32_t> previous, uint32_t now);

// Appends a letter or digit to the player name while it has fewer than 8 characters;
// answers whether the name changed.
bool AppendNameCharacter(std::string& name, char c);
// Removes the name's last character (nothing when empty).
void RemoveNameCharacter(std::string& name);

// The chosen part after one step of `delta` (-1 or +1), wrapping in 0..part_count - 1.
int StepPart(int part, int delta, int part_count);

}  // namespace tam
