#pragma once
#include <SDL2/SDL_ttf.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/palette.h"
#include "platform/surface.h"

namespace tam::platform {

// A TrueType font drawn solid (not blended) into 8-bit pages. "Verdana" maps to DejaVu Sans
// and "Verdana Bold" to DejaVu Sans Bold; text with Hangul is drawn with a Nanum font.
class TtfFont {
 public:
  // Opens the face at `pixel_height` pixels; null when no font file is found.
  static std::unique_ptr<TtfFont> Open(const std::string& face, int pixel_height, bool bold);
  ~TtfFont();
  TtfFont(const TtfFont&) = delete;
  TtfFont& operator=(const TtfFont&) = delete;

  // Draws UTF-8 (or EUC-KR, converted) text at (x, y) aligned by `align_h` (left/centre/right
  // of x, top at y), in palette index `color`, clipped to `clip`. Answers the drawn width.
  int Draw(Surface& surface, int x, int y, std::string_view text, uint8_t color, HorizontalJustify align_h,
           Rect clip) const;
  int TextWidth(std::string_view text) const;

  // The font file used for a face, or "" when none exists.
  static std::string FindFontFile(const std::string& face, bool bold, bool hangul);

 private:
  TtfFont() = default;
  TTF_Font* FontFor(std::string_view text) const;

  TTF_Font* latin_ = nullptr;
  TTF_Font* hangul_ = nullptr;
};

// True when the text needs a Hangul-capable font.
bool ContainsHangul(std::string_view utf8);

}  // namespace tam::platform
