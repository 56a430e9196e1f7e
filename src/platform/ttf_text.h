#pragma once
#include <SDL2/SDL_ttf.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/palette.h"
#include "platform/surface.h"

namespace tam::platform {

// The writing system a text needs a font for.
enum class TextScript { kLatin, kHangul, kJapanese };

// Hangul when the text holds any Hangul (a Korean text may mix in Hanja and kana), else
// Japanese when it holds kana, CJK ideographs or CJK punctuation, else Latin.
TextScript ScriptOf(std::string_view utf8);

// The width of a face: as named, or its condensed cut (where the family has one).
enum class FaceWidth { kNormal, kCondensed };

// A TrueType font drawn solid (not blended) into 8-bit pages. "Verdana" maps to DejaVu Sans and
// "Verdana Bold" to DejaVu Sans Bold (their condensed cuts with FaceWidth::kCondensed); text with
// Hangul is drawn with a Nanum font, Japanese text with VL PGothic (else Nanum, which has kana);
// VL PGothic has one weight, which bold Japanese texts are drawn in too: thickened strokes clog
// its ideographs.
class TtfFont {
 public:
  // Opens the face at `pixel_height` pixels to the em, its glyphs `width_percent` as wide as the
  // face draws them; null when no font file is found.
  static std::unique_ptr<TtfFont> Open(const std::string& face, int pixel_height, bool bold,
                                       FaceWidth width = FaceWidth::kNormal, int width_percent = 100);
  ~TtfFont();
  TtfFont(const TtfFont&) = delete;
  TtfFont& operator=(const TtfFont&) = delete;

  // Draws UTF-8 text at (x, y) aligned by `align_h` (left/centre/right of x, top at y), in
  // palette index `color`, clipped to `clip`. Answers the drawn width.
  int Draw(Surface& surface, int x, int y, std::string_view text, uint8_t color, HorizontalJustify align_h,
           Rect clip) const;
  int TextWidth(std::string_view text) const;
  // Pixels from the top of a drawn text to its baseline, in the font that draws `text`.
  int Ascent(std::string_view text) const;
  // The height of a line (ascent and descent) of the face that draws Latin text.
  int LineHeight() const;

  // The font file used for a face in a script, or "" when none exists.
  static std::string FindFontFile(const std::string& face, bool bold, TextScript script,
                                  FaceWidth width = FaceWidth::kNormal);

 private:
  TtfFont() = default;
  TTF_Font* FontFor(std::string_view text) const;

  TTF_Font* latin_ = nullptr;
  TTF_Font* hangul_ = nullptr;
  TTF_Font* japanese_ = nullptr;
};

}  // namespace tam::platform
