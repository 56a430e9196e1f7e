#pragma once
#include <cairo.h>

#include "art/font_faces.h"
#include "art/shapes.h"
#include "main_menu_layout.h"

namespace tam::tools::artgen {

// The main menu is one scene: a dark theatre stage with a drum riser (Play), a music stand
// (Tutorial), an amplifier (Options), a gold record on the wall (Credits) and a stairway up to
// the stage door (Exit), each with a brass name plate; an info screen hangs above the stage.
// Every painter draws in screen coordinates (640 x 480).

// Whether a part is drawn switched off or lit up as the selection.
enum class Lighting { kOff, kOn };

// The whole stage with unlit plates and the info screen switched off.
void PaintMainMenuScene(cairo_t* cr, const art::FontFaces& fonts);
// The hanging info screen; lit, it shows its marquee lights and the glowing window.
void PaintInfoScreen(cairo_t* cr, const art::FontFaces& fonts, Lighting lighting);
// A button's name plate; lit, it has the warm glow of the selected button.
void PaintPlate(cairo_t* cr, const art::FontFaces& fonts, const MenuButton& button,
                Lighting lighting);
// The plate's rectangle inside the button's highlight picture area.
art::Rect PlateRect(const MenuButton& button);
// The caption banner that hangs under the info screen while Play is selected.
void PaintPlayCaption(cairo_t* cr, const art::FontFaces& fonts);
// The hint bubble beside the music stand while Tutorial is selected.
void PaintTutorialHint(cairo_t* cr, const art::FontFaces& fonts);
// The mouse pointer with its tip at (0, 0).
void PaintPointer(cairo_t* cr);

}  // namespace tam::tools::artgen
