/*
 * Measures text, turns it into cairo paths and draws labels. Without tracking the string goes to
 * cairo whole; with tracking it is placed letter by letter with a moving pen. TextPath relies on
 * MeasureText for alignment, so both must space letters the same way. DrawLabel layers shadow,
 * outline and fill over such paths.
 */
#include "art/text.h"

#include <algorithm>

namespace tam::tools::art {
namespace {

void SelectFont(cairo_t* cr, const Font& font) {
  cairo_set_font_face(cr, font.face);
  cairo_set_font_size(cr, font.size);
}

}  // namespace

TextBox MeasureText(cairo_t* cr, const Font& font, const std::string& text, double tracking) {
  cairo_save(cr);
  SelectFont(cr, font);
  TextBox box;
  if (tracking == 0) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    box = {e.x_bearing, e.y_bearing, e.width, e.height, e.x_advance};
  } else {
    // Letter by letter, so the extra spacing lands between letters.
    double pen = 0, left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (size_t i = 0; i < text.size(); ++i) {
      const std::string letter(1, text[i]);
      cairo_text_extents_t e;
      cairo_text_extents(cr, letter.c_str(), &e);
      // Letters without ink, such as spaces, move the pen but must not widen the box.
      if (e.width > 0) {
        left = std::min(left, pen + e.x_bearing);
        right = std::max(right, pen + e.x_bearing + e.width);
        top = std::min(top, e.y_bearing);
        bottom = std::max(bottom, e.y_bearing + e.height);
      }
      // Three letters with tracking 2 add 4 in total, as nothing follows the last one.
      pen += e.x_advance + (i + 1 < text.size() ? tracking : 0);
    }
    if (right > left) box = {left, top, right - left, bottom - top, pen};
    // Text without ink keeps an empty box but still reports how far the pen moved.
    box.advance = pen;
  }
  cairo_restore(cr);
  return box;
}

void TextPath(cairo_t* cr, const Font& font, const std::string& text, double x, double y,
              Align align, double tracking) {
  const TextBox box = MeasureText(cr, font, text, tracking);
  double pen = x;
  // Alignment uses the advance, not the ink: an advance of 40 centred on x = 100 starts at 80.
  if (align == Align::kCentre) pen = x - box.advance / 2;
  if (align == Align::kRight) pen = x - box.advance;
  cairo_save(cr);
  SelectFont(cr, font);
  if (tracking == 0) {
    cairo_move_to(cr, pen, y);
    cairo_text_path(cr, text.c_str());
  } else {
    for (char c : text) {
      const std::string letter(1, c);
      cairo_text_extents_t e;
      cairo_text_extents(cr, letter.c_str(), &e);
      cairo_move_to(cr, pen, y);
      cairo_text_path(cr, letter.c_str());
      pen += e.x_advance + tracking;
    }
  }
  cairo_restore(cr);  // the path survives save/restore
}

double BaselineForCentre(cairo_t* cr, const Font& font, const std::string& text, double centre_y) {
  const TextBox box = MeasureText(cr, font, text);
  // box.top is negative above the baseline. With top -10 and height 12 the ink centre is at -4, so
  // the baseline goes 4 below centre_y.
  return centre_y - (box.top + box.height / 2);
}

void DrawLabel(cairo_t* cr, const Font& font, const std::string& text, double x, double baseline,
               Align align, const LabelStyle& style) {
  cairo_save(cr);
  if (style.shadow_alpha > 0) {
    // Drops any path the caller left, which would otherwise be filled along with the shadow.
    cairo_new_path(cr);
    TextPath(cr, font, text, x + style.shadow_dx, baseline + style.shadow_dy, align,
             style.tracking);
    SetSource(cr, style.shadow, style.shadow_alpha);
    cairo_fill(cr);
  }
  cairo_new_path(cr);
  TextPath(cr, font, text, x, baseline, align, style.tracking);
  if (style.outline_width > 0) {
    SetSource(cr, style.outline);
    // The stroke is centred on the letter edge and the fill then covers its inner half, so
    // doubling the width leaves outline_width visible outside.
    cairo_set_line_width(cr, style.outline_width * 2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
  }
  SetSource(cr, style.fill);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace tam::tools::art
