/*
 * Draws UTF-8 text in one palette index into 8-bit pages, with a separate font for Latin, Hangul
 * and Japanese text. Open tries to load a font for each script and succeeds if at least one loads.
 * Each later measuring or drawing call passes its text through ScriptOf and FontFor, so one call
 * uses one font for the whole string, chosen by its contents. A font object therefore holds at
 * least one open font, and FontFor falls back on it when the wanted one is missing.
 */
#include "platform/ttf_text.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/utf8_text.h"

namespace tam::platform {
namespace {

// stat follows symbolic links, so a link to a regular file counts, while a directory of that name
// does not.
bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsHangul(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xA960 && c <= 0xA97F) ||
         (c >= 0xAC00 && c <= 0xD7FF);
}

// The last range ends at U+FFEF, below the U+FFFD that NextCodePoint gives for malformed bytes, so
// broken input does not turn a text Japanese.
bool IsJapanese(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// File names are appended directly, so the trailing '/' must stay.
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";
const std::string kNanum = "/usr/share/fonts/truetype/nanum/";
const std::string kVlGothic = "/usr/share/fonts/truetype/vlgothic/";

}  // namespace

TextScript ScriptOf(std::string_view utf8) {
  bool japanese = false;
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t c = NextCodePoint(utf8, pos);
    // One Hangul code point settles the answer; a Japanese one is only remembered, because Hangul
    // may still follow.
    if (IsHangul(c)) return TextScript::kHangul;
    japanese = japanese || IsJapanese(c);
  }
  return japanese ? TextScript::kJapanese : TextScript::kLatin;
}

std::string TtfFont::FindFontFile(const std::string& face, bool bold, TextScript script, FaceWidth width) {
  (void)face;  // every face the program names maps onto the same families
  // Candidates in order of preference; the first that exists is taken.
  std::vector<std::string> list;
  switch (script) {
    case TextScript::kLatin:
      // Without the condensed cut (fonts-dejavu-extra) the face as named stands in.
      if (width == FaceWidth::kCondensed)
        list.push_back(kDejaVu + (bold ? "DejaVuSansCondensed-Bold.ttf" : "DejaVuSansCondensed.ttf"));
      list.push_back(kDejaVu + (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf"));
      break;
    case TextScript::kJapanese:
      // Nanum Gothic covers the kana and the common ideographs where VL PGothic is missing.
      list.push_back(kVlGothic + "VL-PGothic-Regular.ttf");
      [[fallthrough]];
    case TextScript::kHangul:
      // The regular cut follows, so bold text still gets a font where the bold file is missing.
      if (bold) list.push_back(kNanum + "NanumGothicBold.ttf");
      list.push_back(kNanum + "NanumGothic.ttf");
      list.push_back(kNanum + "NanumBarunGothic.ttf");
      break;
  }
  for (const std::string& path : list)
    if (Exists(path)) return path;
  return std::string();
}

std::unique_ptr<TtfFont> TtfFont::Open(const std::string& face, int pixel_height, bool bold, FaceWidth width,
                                       int width_percent) {
  if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
  std::unique_ptr<TtfFont> font(new TtfFont());
  // At 72 dots per inch a point is a pixel; fewer dots across make the glyphs narrower.
  const unsigned vertical_dpi = 72;
  // Rounded to the nearest whole dpi: 90 percent gives (6480 + 50) / 100 = 65, and 100 percent
  // gives 72. The lower bound of 1 keeps zero or negative percentages from becoming 0 or a huge
  // unsigned value.
  const unsigned horizontal_dpi = static_cast<unsigned>(std::max(1, (72 * width_percent + 50) / 100));
  auto open = [&](TextScript script) -> TTF_Font* {
    const std::string file = FindFontFile(face, bold, script, width);
    if (file.empty()) return nullptr;
    TTF_Font* f = TTF_OpenFontDPI(file.c_str(), pixel_height, horizontal_dpi, vertical_dpi);
    if (f) TTF_SetFontHinting(f, TTF_HINTING_NORMAL);
    return f;
  };
  font->latin_ = open(TextScript::kLatin);
  font->hangul_ = open(TextScript::kHangul);
  font->japanese_ = open(TextScript::kJapanese);
  // The unique_ptr already owns whatever was opened, so the destructor closes the fonts on every
  // path where the object is dropped.
  if (!font->latin_ && !font->hangul_ && !font->japanese_) return nullptr;
  return font;
}

TtfFont::~TtfFont() {
  for (TTF_Font* f : {latin_, hangul_, japanese_})
    if (f) TTF_CloseFont(f);
}

TTF_Font* TtfFont::FontFor(std::string_view text) const {
  TTF_Font* wanted = latin_;
  switch (ScriptOf(text)) {
    case TextScript::kHangul: wanted = hangul_; break;
    case TextScript::kJapanese: wanted = japanese_; break;
    case TextScript::kLatin: break;
  }
  if (wanted) return wanted;
  return latin_ ? latin_ : hangul_ ? hangul_ : japanese_;
}

int TtfFont::TextWidth(std::string_view text) const {
  int w = 0, h = 0;
  // SDL_ttf needs a terminating NUL, which a string_view does not promise.
  const std::string s(text);
  if (s.empty() || TTF_SizeUTF8(FontFor(text), s.c_str(), &w, &h) != 0) return 0;
  return w;
}

int TtfFont::Ascent(std::string_view text) const { return TTF_FontAscent(FontFor(text)); }

int TtfFont::LineHeight() const { return TTF_FontHeight(FontFor("")); }

int TtfFont::Draw(Surface& surface, int x, int y, std::string_view text, uint8_t color,
                  HorizontalJustify align_h, Rect clip) const {
  const std::string s(text);
  if (s.empty()) return 0;
  // Solid rendering gives an 8-bit surface whose background pixels are 0. The white never reaches
  // the page; only zero or non-zero matters below.
  SDL_Surface* rendered = TTF_RenderUTF8_Solid(FontFor(text), s.c_str(), SDL_Color{255, 255, 255, 255});
  if (!rendered) return 0;
  if (align_h == HorizontalJustify::kCenter) x -= rendered->w / 2;
  else if (align_h == HorizontalJustify::kRight) x -= rendered->w;
  const Rect page_clip = surface.Clip();
  // Including x and y in the bounds keeps the source offsets px - x and py - y from going
  // negative. With x = -3 and both clips starting at 0, left is 0 and reading starts at source
  // column 3. Without an overlap the loops do not run.
  const int left = std::max({clip.left, page_clip.left, x});
  const int right = std::min({clip.right, page_clip.right, x + rendered->w});
  const int top = std::max({clip.top, page_clip.top, y});
  const int bottom = std::min({clip.bottom, page_clip.bottom, y + rendered->h});
  SDL_LockSurface(rendered);
  for (int py = top; py < bottom; ++py) {
    // Source rows are pitch bytes apart, which may exceed the text's width; page rows are exactly
    // Width() bytes apart.
    const auto* src = static_cast<const uint8_t*>(rendered->pixels) + static_cast<size_t>(py - y) * rendered->pitch;
    uint8_t* dst = surface.Pixels() + static_cast<size_t>(py) * surface.Width();
    for (int px = left; px < right; ++px)
      if (src[px - x] != 0) dst[px] = color;
  }
  SDL_UnlockSurface(rendered);
  // Read before the surface is freed. It is the full width, even where clipping hid part of the
  // text.
  const int width = rendered->w;
  SDL_FreeSurface(rendered);
  return width;
}

}  // namespace tam::platform
