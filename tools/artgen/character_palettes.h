#pragma once
#include "art/index_set.h"
#include "art/palette_source.h"
#include "platform/palette.h"

namespace tam::tools::artgen {

// The game screen takes its palette from the chosen character's pal%d.bmp. Every palette keeps
// every entry of the master palette except the curtain ramp ("wine_" entries), which each
// character tints in its own colour; so the curtains of the stage take the character's colour
// while every index the screens name keeps its role.
inline constexpr int kCharacterCount = 8;

// The entries a character palette may change (the curtain ramp).
art::IndexSet ThemeIndexes(const art::PaletteSource& palette);

// The palette of character 0..7 (character 0 keeps the master palette unchanged).
platform::Palette CharacterPalette(const art::PaletteSource& palette, int character);

}  // namespace tam::tools::artgen
