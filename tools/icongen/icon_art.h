#pragma once
#include <cairo.h>

#include <vector>

#include "icon_source.h"

namespace tam::tools::icongen {

// Draws the icon of `style` with `notes` into the square (0, 0)-(size, size) of `cr`, on
// transparency: a rounded tile, the seven lanes, the notes and the judgement line. Vector
// drawing only, so the same call makes the PNG sizes and the SVG.
void DrawIcon(cairo_t* cr, double size, const IconStyle& style, const std::vector<IconNote>& notes);

}  // namespace tam::tools::icongen
