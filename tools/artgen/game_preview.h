#pragma once
#include "art/canvas.h"
#include "art_set.h"
#include "platform/bitmap.h"

namespace tam::tools::artgen {

// One frame of play for `character` composed from the game screen's pictures (keys, notes,
// gauges, mascot frame `mascot_frame`, level bars), in that character's palette; no texts.
platform::Bitmap ComposeGameScreen(const ArtSet& set, int character, int mascot_frame);
// Stand-ins for the texts the program draws on the game screen, in their palette colours.
void DrawTexts(art::Canvas& canvas, const ArtSet& set, const platform::Palette& palette, int character);

}  // namespace tam::tools::artgen
