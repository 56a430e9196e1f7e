#pragma once
// Where the tutorial shows the player's lane keys: seven key caps on two of its captions (the
// pictures draw the caps, the stage writes the keys' names on them), and under the keys of its
// pictures of the play screen (as the play screen writes them).
#include "platform/surface.h"

namespace tam::tutorial {

// Key cap `lane` (0..6) of a caption whose corner is at (0, 0), with its top at `top`.
inline constexpr int kKeycapLeft = 12, kKeycapWidth = 33, kKeycapGap = 5, kKeycapHeight = 20;
constexpr platform::Rect KeycapRect(int lane, int top) {
  const int left = kKeycapLeft + (kKeycapWidth + kKeycapGap) * lane;
  return {left, top, left + kKeycapWidth, top + kKeycapHeight};
}
// The captions with key caps: scene 1's "PLAY KEYS" (caption 4, three lines of text above the
// caps) and scene 4's "THE KEYS" (caption 2, two lines).
inline constexpr int kPlayKeysCaption = 4, kPlayKeysKeycapTop = 74;
inline constexpr int kTheKeysCaption = 2, kTheKeysKeycapTop = 60;
// The colour of the names on the caps (the caps' ink).
inline constexpr uint8_t kKeycapInkRed = 0x24, kKeycapInkGreen = 0x14, kKeycapInkBlue = 0x0a;

}  // namespace tam::tutorial
