#pragma once
#include <cairo.h>

#include <string>

#include "art/colour.h"

namespace tam::tools::art {

enum class Align { kLeft, kCentre, kRight };

struct Font {
  cairo_font_face_t* face = nullptr;
  double size = 12;
};

// Ink box of a text at the origin: left/top relative to the pen position on the baseline.
struct TextBox {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  double advance = 0;
};

// Measures `text` in `font` (letter spacing `tracking` pixels added after each letter).
TextBox MeasureText(cairo_t* cr, const Font& font, const std::string& text, double tracking = 0);

// Adds the outline of `text` to the current path with its baseline at y; `align` places the
// advance width left of, centred on, or right of x. Letters are spaced by `tracking` extra pixels.
void TextPath(cairo_t* cr, const Font& font, const std::string& text, double x, double y,
              Align align = Align::kLeft, double tracking = 0);

// The baseline y that centres the ink of `text` vertically on `centre_y`.
double BaselineForCentre(cairo_t* cr, const Font& font, const std::string& text, double centre_y);

// Text with a dark outline and an optional drop shadow, filled with `fill`: the look of our labels.
struct LabelStyle {
  Rgb fill = Hex(0xfff0c8);
  Rgb outline = Hex(0x1a0e04);
  double outline_width = 0;  // 0: no outline
  double shadow_dx = 0;
  double shadow_dy = 0;
  double shadow_alpha = 0;     // 0: no shadow
  Rgb shadow = Hex(0x000000);  // a light shadow below dark text reads as engraving
  double tracking = 0;
};
void DrawLabel(cairo_t* cr, const Font& font, const std::string& text, double x, double baseline,
               Align align, const LabelStyle& style);

}  // namespace tam::tools::art
