#pragma once
#include <cairo.h>

#include "art/font_faces.h"

// The parts the main menu scene is painted from, in screen coordinates.
namespace tam::tools::artgen::scene {

// Back wall, floor, curtains and the light beams of the stage.
void PaintRoom(cairo_t* cr);
// The five button objects on their risers and landings, with the stairway to the door.
void PaintProps(cairo_t* cr, const art::FontFaces& fonts);

}  // namespace tam::tools::artgen::scene
