#pragma once
// Drawing on 8-bit pictures for the composed previews (not the game's drawing: the previews
// show what the game will draw, from the pictures alone).
#include <cstdint>
#include <optional>

#include "platform/bitmap.h"

namespace tam::tools::artgen {

// Left and top inclusive, right and bottom exclusive.
struct Clip {
  int left = 0, top = 0, right = 640, bottom = 480;
};

// Copies `src` to (x, y) within `clip`, skipping pixels of `key` when there is one.
void Blit(platform::Bitmap& dst, const platform::Bitmap& src, int x, int y, std::optional<uint8_t> key,
          Clip clip = {});
// Fills [left, right) x [top, bottom) within `clip`.
void FillRect(platform::Bitmap& dst, int left, int top, int right, int bottom, uint8_t colour, Clip clip = {});

}  // namespace tam::tools::artgen
