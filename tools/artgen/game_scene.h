#pragma once
#include <cairo.h>

#include "art/colour.h"
#include "art/font_faces.h"
#include "art/palette_source.h"

// The game screen is one scene: a theatre stage seen from the orchestra pit. The note field is
// the dark stage floor between two carved pillars under a wine valance, with the key bed at the
// front; the left wing holds the mode plates, the EQ lamps round a monitor speaker and the
// mixing desk; the right wing the title marquee, the gauges, the mascot's podium and a second
// desk. Every painter draws in screen coordinates (640 x 480).
namespace tam::tools::artgen::game {

// Exact palette colours of the note field, so that the opaque key beams meet the lanes
// without a seam (the field is quantised without dithering).
struct FieldColours {
  art::Rgb lane;       // the dark floor of a lane
  art::Rgb lane_edge;  // the outermost column on each side of a lane
  art::Rgb groove;     // the two columns between neighbouring lanes
  art::Rgb groove_light;
};
// Looks the field colours up by their names in the palette source.
FieldColours MakeFieldColours(const art::PaletteSource& palette);

// Whether a lamp, plate or segment is drawn switched off or lit.
enum class Lighting { kOff, kOn };

// The whole background without the mode plates: field, wings, unlit lamps and gauge tracks.
void PaintGameScene(cairo_t* cr, const art::FontFaces& fonts, const FieldColours& field);
// The mode plates as they stand when a song starts (full band, hidden off, key help, speed).
void PaintDefaultPlates(cairo_t* cr, const art::FontFaces& fonts);
// White where the scene is painted in the curtain colour (the valances), clear elsewhere.
void PaintCurtainMask(cairo_t* cr);
// The floor of one lane's beam column (kBeamW wide) from `top` to `bottom`.
void PaintLaneColumn(cairo_t* cr, double x, double top, double bottom, const FieldColours& field);

// The field, valance, pillars, judgement line and key bed.
void PaintField(cairo_t* cr, const FieldColours& field);
// The taller field of the skin screen: lanes from the top of the screen to the line, no valance.
void PaintSkinField(cairo_t* cr, const FieldColours& field);
// The dark panelled wall behind everything.
void PaintWall(cairo_t* cr);
// The mixing desk under the level bars of one wing: a groove for each part slot's bar and a
// socket for its instrument picture (slots are the even or odd entries of kPartSlotX).
void PaintDesk(cairo_t* cr, double left, double right, int first_slot);
// The two wings with unlit lamps and tracks.
void PaintLeftWing(cairo_t* cr, const art::FontFaces& fonts);
void PaintRightWing(cairo_t* cr, const art::FontFaces& fonts);

// The mode plates of the left wing, each in its row: accompaniment (0 full band, 1 soft,
// 2 muted), hidden notes (0 on, 1 off), key help (variant 0..2), speed (window left empty
// for the digit the program draws).
void PaintAccompanimentPlate(cairo_t* cr, const art::FontFaces& fonts, int state);
void PaintHiddenPlate(cairo_t* cr, const art::FontFaces& fonts, int state);
void PaintHelpPlate(cairo_t* cr, const art::FontFaces& fonts, int variant);
void PaintSpeedPlate(cairo_t* cr, const art::FontFaces& fonts);

// A practice play's board with its key caps, captions and empty windows, in its place.
void PaintPracticeBoard(cairo_t* cr, const art::FontFaces& fonts);
// The pause sign over the field, its window empty.
void PaintPauseSign(cairo_t* cr, const art::FontFaces& fonts);

// EQ lamp 0..7 in its place on the arc.
void PaintEqLamp(cairo_t* cr, int lamp, Lighting lighting);
// The gauge segments of one gauge row (top at y), unlit track or lit bar.
void PaintGaugeSegments(cairo_t* cr, int y, Lighting lighting);
// The speech balloon in its place (screen coordinates of the balloon picture).
void PaintBalloon(cairo_t* cr);

}  // namespace tam::tools::artgen::game
