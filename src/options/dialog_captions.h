#pragma once
// The captions of the note-speed and volume dialogs. Each opens over its own item of the options
// screen, so it names its setting itself: the dialog's picture has a blank plate on its top
// rim, between the rim and the gauge, and the dialog writes the caption on it.
#include "platform/surface.h"

namespace tam::dialog_caption {

struct Caption {
  const char* text;
  platform::Rect plate;  // right and bottom exclusive
};
inline constexpr Caption kSpeed{"NOTE SPEED", {292, 125, 364, 134}};
inline constexpr Caption kVolume{"VOLUME", {368, 188, 424, 197}};
// The caption's ink, dark on the brass plate.
inline constexpr uint8_t kInkRed = 0x2a, kInkGreen = 0x16, kInkBlue = 0x04;

}  // namespace tam::dialog_caption
