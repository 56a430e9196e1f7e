/*
 * Draws printf-style text on the current surface in the palette colour nearest to the one asked
 * for. MakeFont or MakeFontSized must have succeeded first, as PrintText does nothing without a
 * font. BeginText sets the clip back to the whole screen.
 */
#include "gfx/text_font.h"

#include <cstdarg>
#include <cstdio>

namespace tam {

TextFont::TextFont(std::function<platform::Surface&()> target, std::function<const platform::Palette&()> palette)
    : target_(std::move(target)), palette_(std::move(palette)) {}

bool TextFont::MakeFont(const std::string& face, int points, int weight) {
  // Converts points to pixels at 96 per inch; adding 36, half of 72, rounds to the nearest: 11
  // points give 1092 / 72 = 15.
  const int pixels = (points * 96 + 36) / 72;
  // A failed open leaves font_ null, so the earlier font is gone too.
  font_ = platform::TtfFont::Open(face, pixels, weight >= 700);
  return font_ != nullptr;
}

bool TextFont::MakeFontSized(const std::string& face, int width, int height, int weight) {
  (void)width;
  font_ = platform::TtfFont::Open(face, height, weight >= 700);
  return font_ != nullptr;
}

void TextFont::BeginText() {
  drawing_ = true;
  clip_ = {0, 0, platform::kScreenWidth, platform::kScreenHeight};
}

void TextFont::PrintText(int x, int y, uint32_t color, const char* format, ...) {
  if (!font_) return;
  char text[256];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 255 bytes and the terminating zero.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Red is the lowest byte, so 0x0000FF is pure red.
  const uint8_t red = color & 0xFF, green = (color >> 8) & 0xFF, blue = (color >> 16) & 0xFF;
  // Index 0 is the transparent colour of text surfaces: never draw text in it.
  const uint8_t index = platform::NearestPaletteIndex(palette_(), red, green, blue, 1);
  platform::HorizontalJustify h = platform::HorizontalJustify::kLeft;
  // Centre is tested first and against its whole mask, so sharing a bit with right alignment can't
  // confuse the two.
  if ((align_ & kTextAlignCenter) == kTextAlignCenter) h = platform::HorizontalJustify::kCenter;
  else if (align_ & kTextAlignRight) h = platform::HorizontalJustify::kRight;
  font_->Draw(target_(), x, y, text, index, h, clip_);
}

void TextFont::EndText() { drawing_ = false; }

}  // namespace tam
