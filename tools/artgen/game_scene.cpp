/*
 * Layers the game screen from back to front: the wall must come first because it lies behind
 * everything, and the mode plates follow in a separate call.
 */
#include "game_scene.h"

namespace tam::tools::artgen::game {

void PaintGameScene(cairo_t* cr, const art::FontFaces& fonts, const FieldColours& field) {
  PaintWall(cr);
  PaintLeftWing(cr, fonts);
  PaintRightWing(cr, fonts);
  PaintField(cr, field);
}

void PaintDefaultPlates(cairo_t* cr, const art::FontFaces& fonts) {
  PaintAccompanimentPlate(cr, fonts, 0);
  PaintHiddenPlate(cr, fonts, 1);
  PaintHelpPlate(cr, fonts, 0);
  PaintSpeedPlate(cr, fonts);
}

}  // namespace tam::tools::artgen::game
