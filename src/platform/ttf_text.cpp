/*
 * Draws UTF-8 text through SDL_ttf onto an 8-bit Surface, choosing between a Latin and a Hangul
 * font for each string. Open finds and loads the fonts, and measuring and drawing both pick theirs
 * through FontFor, so widths agree with what is drawn.
 */
#include "platform/ttf_text.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>

namespace tam::platform {
namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// Decides on the lead byte alone. The loop stops two bytes before the end because these characters
// take three bytes, so text shorter than that answers false.
bool ContainsHangul(std::string_view utf8) {
  for (size_t i = 0; i + 2 < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // U+1100..U+11FF, U+3130..U+318F, U+AC00..U+D7AF start with E1 84-87, E3 84-86, EA-ED.
    if (b == 0xE1 || b == 0xE3 || (b >= 0xEA && b <= 0xED)) return true;
  }
  return false;
}

std::string TtfFont::FindFontFile(const std::string& face, bool bold, bool hangul) {
  (void)face;  // every face the program names maps onto the same two families
  // "Verdana" is narrow for its height; DejaVu Sans Condensed comes closest to its widths, so the
  // texts fit the fields laid out for it. Plain DejaVu Sans stands in without the extra fonts.
  const char* latin_regular[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",
                                 "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
  const char* latin_bold[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
  const char* hangul_regular[] = {"/usr/share/fonts/truetype/nanum/NanumGothic.ttf",
                                  "/usr/share/fonts/truetype/nanum/NanumBarunGothic.ttf"};
  const char* hangul_bold[] = {"/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf",
                               "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"};
  // List order is preference order; an empty string means that none of the files is installed.
  auto first = [](auto& list) -> std::string {
    for (const char* p : list)
      if (Exists(p)) return p;
    return std::string();
  };
  if (hangul) return bold ? first(hangul_bold) : first(hangul_regular);
  return bold ? first(latin_bold) : first(latin_regular);
}

// One of the two fonts is enough. Answers null only when SDL_ttf cannot start or neither font
// loads.
std::unique_ptr<TtfFont> TtfFont::Open(const std::string& face, int pixel_height, bool bold) {
  if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
  std::unique_ptr<TtfFont> font(new TtfFont());
  const std::string latin = FindFontFile(face, bold, false);
  const std::string hangul = FindFontFile(face, bold, true);
  if (!latin.empty()) font->latin_ = TTF_OpenFont(latin.c_str(), pixel_height);
  if (!hangul.empty()) font->hangul_ = TTF_OpenFont(hangul.c_str(), pixel_height);
  if (!font->latin_ && !font->hangul_) return nullptr;
  for (TTF_Font* f : {font->latin_, font->hangul_})
    if (f) TTF_SetFontHinting(f, TTF_HINTING_NORMAL);
  return font;
}

TtfFont::~TtfFont() {
  if (latin_) TTF_CloseFont(latin_);
  if (hangul_) TTF_CloseFont(hangul_);
}

// One font serves the whole string, so a single Hangul character moves the Latin letters beside it
// to the Hangul font as well. If one font is missing, the other takes everything; Open guarantees
// that at least one exists.
TTF_Font* TtfFont::FontFor(std::string_view text) const {
  if (hangul_ && (ContainsHangul(text) || !latin_)) return hangul_;
  return latin_;
}

int TtfFont::TextWidth(std::string_view text) const {
  int w = 0, h = 0;
  // SDL_ttf wants a terminated string, which a string_view need not be.
  const std::string s(text);
  if (s.empty() || TTF_SizeUTF8(FontFor(text), s.c_str(), &w, &h) != 0) return 0;
  return w;
}

// Answers the full width of the rendered text even when clipping hides part of it, and 0 for empty
// text or a failed rendering.
int TtfFont::Draw(Surface& surface, int x, int y, std::string_view text, uint8_t color,
                  HorizontalJustify align_h, Rect clip) const {
  const std::string s(text);
  if (s.empty()) return 0;
  // Solid rendering gives an 8-bit image whose background is index 0. White is only a placeholder:
  // the loop below writes `color` wherever the index is not 0.
  SDL_Surface* rendered = TTF_RenderUTF8_Solid(FontFor(text), s.c_str(), SDL_Color{255, 255, 255, 255});
  if (!rendered) return 0;
  if (align_h == HorizontalJustify::kCenter) x -= rendered->w / 2;
  else if (align_h == HorizontalJustify::kRight) x -= rendered->w;
  const Rect page_clip = surface.Clip();
  // Intersects the caller's clip, the surface's clip and the text's own box. Including x and y
  // keeps px - x and py - y from going negative.
  const int left = std::max({clip.left, page_clip.left, x});
  const int right = std::min({clip.right, page_clip.right, x + rendered->w});
  const int top = std::max({clip.top, page_clip.top, y});
  const int bottom = std::min({clip.bottom, page_clip.bottom, y + rendered->h});
  SDL_LockSurface(rendered);
  for (int py = top; py < bottom; ++py) {
    // Source rows are pitch bytes apart, which can be more than the image width.
    const auto* src = static_cast<const uint8_t*>(rendered->pixels) + static_cast<size_t>(py - y) * rendered->pitch;
    uint8_t* dst = surface.Pixels() + static_cast<size_t>(py) * surface.Width();
    for (int px = left; px < right; ++px)
      if (src[px - x] != 0) dst[px] = color;
  }
  SDL_UnlockSurface(rendered);
  const int width = rendered->w;
  SDL_FreeSurface(rendered);
  return width;
}

}  // namespace tam::platform
