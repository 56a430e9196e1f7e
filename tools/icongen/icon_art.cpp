/*
 * Paints one icon with cairo in a 1 x 1 coordinate system that is scaled to the requested size, so
 * the shapes do not depend on pixels. Layers go on from back to front: tile, note field with lane
 * lines, held bodies, note heads, judgement line, keys. Each later layer covers the earlier ones,
 * so the order of the blocks is part of the picture. Small sizes use a simplified variant with a
 * thicker rim, square corners and no lane lines.
 */
#include "icon_art.h"

#include <algorithm>

#include "art/shapes.h"

namespace tam::tools::icongen {
namespace {

// The field in unit coordinates (the icon is 1 x 1).
constexpr double kFieldLeft = 0.17;
constexpr double kFieldRight = 0.83;
constexpr double kFieldTop = 0.12;
// Both the bottom edge of the field and the height at which a note with at = 1 is centred.
constexpr double kLine = 0.79;
constexpr int kLanes = 7;
// 0.66 / 7, about 0.094 of the icon's width for each lane.
constexpr double kLaneWidth = (kFieldRight - kFieldLeft) / kLanes;
constexpr double kNoteHeight = 0.075;

// Moves each component 45% of the way to white: 0.2 becomes 0.2 + 0.8 * 0.45 = 0.56.
art::Rgb Lighter(art::Rgb c) { return art::Mix(c, {1, 1, 1}, 0.45); }

}  // namespace

void DrawIcon(cairo_t* cr, double size, const IconStyle& style, const std::vector<IconNote>& notes) {
  cairo_save(cr);
  // From here on line widths and radii are fractions of the icon too: the 0.035 rim is about 9
  // pixels wide at size 256.
  cairo_scale(cr, size, size);
  const bool tiny = size < 24;  // below 24 pixels the lane lines would only blur the notes

  // The tile: a gradient body with a rim.
  const art::Rect tile{0.04, 0.04, 0.92, 0.92};
  art::RoundedRectPath(cr, tile, 0.17);
  art::LinearGradient(0, tile.y, 0, tile.Bottom(), {{0, style.top}, {1, style.bottom}}).Use(cr);
  // Keeps the path for the rim's stroke. The stroke is centred on the edge, so even the 0.07 rim
  // reaches out only 0.035 and stays inside the 0.04 margin.
  cairo_fill_preserve(cr);
  art::SetSource(cr, style.rim);
  cairo_set_line_width(cr, tiny ? 0.07 : 0.035);
  cairo_stroke(cr);

  // The note field: a darker well with the lanes.
  const art::Rect field{kFieldLeft, kFieldTop, kFieldRight - kFieldLeft, kLine - kFieldTop};
  art::LinearGradient(0, field.y, 0, field.Bottom(),
                      {{0, style.bottom, 0.0}, {1, style.bottom, 0.85}}).Use(cr);
  cairo_rectangle(cr, field.x, field.y, field.w, field.h);
  cairo_fill(cr);
  if (!tiny) {
    cairo_set_line_width(cr, 0.008);
    // Starts at 1 to draw the six lines between lanes, not the field's outer edges.
    for (int i = 1; i < kLanes; ++i) {
      const double x = kFieldLeft + i * kLaneWidth;
      art::LinearGradient(0, kFieldTop, 0, kLine, {{0, {1, 1, 1}, 0.0}, {1, {1, 1, 1}, 0.28}}).Use(cr);
      cairo_move_to(cr, x, kFieldTop);
      cairo_line_to(cr, x, kLine);
      cairo_stroke(cr);
    }
  }

  // The notes, held bodies first so the heads lie over them.
  const double pad = tiny ? 0.004 : 0.012;
  for (const IconNote& note : notes) {
    const double x = kFieldLeft + note.lane * kLaneWidth + pad;
    const double w = kLaneWidth - 2 * pad;
    // Top of the head, which is centred on the note's position. For at = 0.5 the centre is 0.12 +
    // 0.5 * 0.67 = 0.455 and y is 0.4175.
    const double y = kFieldTop + note.at * (kLine - kFieldTop) - kNoteHeight / 2;
    if (note.hold > 0) {
      const double body = note.hold * (kLine - kFieldTop);
      // Cuts a long body off at the top of the field. With at = 0.2 and hold = 0.5, y is 0.2165
      // and the body 0.335 long, so top would be -0.1185 and becomes 0.12.
      const double top = std::max(kFieldTop, y - body);
      art::LinearGradient(0, top, 0, y, {{0, note.colour, 0.1}, {1, note.colour, 0.75}}).Use(cr);
      // The body takes the middle 60% of the note's width and runs down to the head's centre, so
      // the head drawn later hides the joint.
      cairo_rectangle(cr, x + w * 0.2, top, w * 0.6, y - top + kNoteHeight / 2);
      cairo_fill(cr);
    }
  }
  for (const IconNote& note : notes) {
    const double x = kFieldLeft + note.lane * kLaneWidth + pad;
    const double w = kLaneWidth - 2 * pad;
    const double y = kFieldTop + note.at * (kLine - kFieldTop) - kNoteHeight / 2;
    art::RoundedRectPath(cr, {x, y, w, kNoteHeight}, tiny ? 0.0 : 0.015);
    art::LinearGradient(0, y, 0, y + kNoteHeight, {{0, Lighter(note.colour)}, {1, note.colour}}).Use(cr);
    cairo_fill(cr);
  }

  // The judgement line with its glow.
  art::LinearGradient(0, kLine - 0.07, 0, kLine + 0.07,
                      {{0, style.line, 0.0}, {0.5, style.line, 0.55}, {1, style.line, 0.0}}).Use(cr);
  // The band reaches 0.07 above and below kLine, which puts the gradient's brightest stop, 0.5,
  // exactly on the line.
  cairo_rectangle(cr, kFieldLeft - 0.03, kLine - 0.07, field.w + 0.06, 0.14);
  cairo_fill(cr);
  art::SetSource(cr, style.line);
  cairo_rectangle(cr, kFieldLeft - 0.03, kLine - 0.018, field.w + 0.06, 0.036);
  cairo_fill(cr);

  // The seven keys under the line.
  for (int i = 0; i < kLanes; ++i) {
    const double x = kFieldLeft + i * kLaneWidth + pad * 1.5;
    art::RoundedRectPath(cr, {x, kLine + 0.05, kLaneWidth - 3 * pad, 0.06}, tiny ? 0.0 : 0.012);
    // Lane 3 is the middle of the seven; its key takes the line's colour and is more opaque than
    // the others.
    art::SetSource(cr, i == 3 ? style.line : style.rim, i == 3 ? 0.9 : 0.7);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

}  // namespace tam::tools::icongen
