/*
 * Draws and measures text in one TrueType face, with a ladder of condensed and smaller faces
 * behind it for text that must fit a box. Making a font fills the ladder and opens only rung 0;
 * the other rungs open when fitting or drawing first needs them. Fit picks a rung and the text to
 * show, and its answer is only good for the ladder it was made with, since it holds a rung index.
 * Drawing asks the two callbacks for the surface and palette at each call.
 */
#include "gfx/text_font.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "platform/utf8_text.h"

namespace tam {
namespace {

// The smallest face a name is shrunk to before it is cut: two thirds of the size asked for,
// and never below what still reads on a 640 x 480 screen.
constexpr int kSmallestPixels = 9;
// Two thirds rounded up: 20 pixels give 42 / 3 = 14, while 10 give 7 and are raised to 9.
int SmallestPixels(int pixels) { return std::max(kSmallestPixels, (pixels * 2 + 2) / 3); }

// How many answers of Fit a font keeps (a screen shows a few dozen texts).
constexpr size_t kFittedKept = 256;

// What the average width of a face's characters is measured on.
constexpr const char* kAverageSample = "abcdefghijklmnopqrstuvwxyz";

}  // namespace

TextFont::TextFont(std::function<platform::Surface&()> target, std::function<const platform::Palette&()> palette)
    : target_(std::move(target)), palette_(std::move(palette)) {}

TextFont::~TextFont() = default;

bool TextFont::Make(const std::string& face, int pixels, bool bold, int width_percent) {
  face_ = face;
  bold_ = bold;
  width_percent_ = width_percent;
  ladder_.clear();
  faces_.clear();
  // Remembered answers hold rung indices and widths of the old face, so they must go with the old
  // ladder.
  fitted_.clear();
  ladder_.push_back({platform::FaceWidth::kNormal, pixels});
  // The first condensed rung has the full size. Below 9 pixels the loop adds nothing and the
  // normal face is the whole ladder.
  for (int p = pixels; p >= SmallestPixels(pixels); --p) ladder_.push_back({platform::FaceWidth::kCondensed, p});
  faces_.resize(ladder_.size());
  faces_[0] = platform::TtfFont::Open(face_, pixels, bold_, platform::FaceWidth::kNormal, width_percent_);
  return faces_[0] != nullptr;
}

bool TextFont::MakeFont(const std::string& face, int points, int weight) {
  // Rounds to the nearest pixel except that exact division decides: 7 points give 708 / 72 = 9.
  return Make(face, (points * 96 + 36) / 72, weight >= 700, 100);
}

bool TextFont::MakeFontSized(const std::string& face, int width, int height, int weight) {
  const bool bold = weight >= 700;
  // The cell height holds the ascent and the descent: the em is smaller by the face's ratio.
  const auto probe = platform::TtfFont::Open(face, std::max(1, height), bold);
  if (!probe) return Make(face, std::max(1, height), bold, 100);
  const int line = std::max(1, probe->LineHeight());
  // Scales the em by height over measured line height, rounded: a height of 20 whose probe has
  // lines of 24 gives 412 / 24 = 17.
  const int pixels = std::max(1, (height * height + line / 2) / line);
  const auto at_em = platform::TtfFont::Open(face, pixels, bold);
  const int sample = at_em ? at_em->TextWidth(kAverageSample) : 0;
  int percent = 100;
  if (width > 0 && sample > 0) {
    const int natural_width_26 = sample;  // 26 letters
    // The wanted width of 26 letters as a percentage of their natural width. For width 8 and a
    // sample of 182 pixels this is 20891 / 182 = 114.
    percent = std::clamp((width * 26 * 100 + natural_width_26 / 2) / natural_width_26, 25, 400);
  }
  return Make(face, pixels, bold, percent);
}

const platform::TtfFont* TextFont::Face(size_t face) const {
  if (face >= faces_.size()) return nullptr;
  // A rung that fails to open stays null, so the next call tries it again.
  if (!faces_[face]) {
    const Rung& r = ladder_[face];
    faces_[face] = platform::TtfFont::Open(face_, r.pixels, bold_, r.width, width_percent_);
  }
  return faces_[face].get();
}

int TextFont::TextWidth(const std::string& text) const {
  const platform::TtfFont* f = Face(0);
  return f ? f->TextWidth(text) : 0;
}

FittedText TextFont::Fit(const std::string& text, int max_width) const {
  // The width comes first because digits hold no colon: the first colon ends it, whatever the text
  // contains.
  std::string key = std::to_string(max_width) + ':' + text;
  if (const auto known = fitted_.find(key); known != fitted_.end()) return known->second;
  FittedText fitted =
      FitTextToFaces(text, max_width, Valid() ? ladder_.size() : 0, [&](size_t face, std::string_view t) {
        const platform::TtfFont* f = Face(face);
        return f ? f->TextWidth(t) : 0;
      });
  // Emptied before the insert, so the map never holds more than kFittedKept answers.
  if (fitted_.size() >= kFittedKept) fitted_.clear();
  fitted_.emplace(std::move(key), fitted);
  return fitted;
}

int TextFont::Width(const FittedText& fitted) const {
  const platform::TtfFont* f = Face(fitted.face);
  return f ? f->TextWidth(fitted.text) : 0;
}

int TextFont::FacePixels(size_t face) const { return face < ladder_.size() ? ladder_[face].pixels : 0; }

void TextFont::BeginText() {
  drawing_ = true;
  // Resets the clip to the whole screen, so SetTextClip has to come after this call; the alignment
  // is kept.
  clip_ = {0, 0, platform::kScreenWidth, platform::kScreenHeight};
}

namespace {

platform::HorizontalJustify Justify(int align) {
  // The centre flag (6) includes the right flag's bit (2), so all its bits are tested before the
  // right flag.
  if ((align & kTextAlignCenter) == kTextAlignCenter) return platform::HorizontalJustify::kCenter;
  if (align & kTextAlignRight) return platform::HorizontalJustify::kRight;
  return platform::HorizontalJustify::kLeft;
}

uint8_t TextIndex(const platform::Palette& palette, uint32_t color) {
  const uint8_t red = color & 0xFF, green = (color >> 8) & 0xFF, blue = (color >> 16) & 0xFF;
  // Index 0 is the transparent colour of text surfaces: never draw text in it.
  return platform::NearestPaletteIndex(palette, red, green, blue, 1);
}

}  // namespace

void TextFont::PrintText(int x, int y, uint32_t color, const char* format, ...) {
  const platform::TtfFont* font = Face(0);
  if (!font) return;
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  font->Draw(target_(), x, y, text, TextIndex(palette_(), color), Justify(align_), clip_);
}

FittedText TextFont::PrintFitted(int x, int y, uint32_t color, const std::string& text, int max_width) {
  // The same bound as PrintText's buffer.
  FittedText fitted = Fit(platform::FitToField(text, 255), max_width);
  const platform::TtfFont* asked = Face(0);
  const platform::TtfFont* font = Face(fitted.face);
  if (!asked || !font) return fitted;
  // Moves a smaller face down by the difference of the ascents: 12 asked for and 9 used give a
  // shift of 3.
  const int baseline_shift = asked->Ascent(fitted.text) - font->Ascent(fitted.text);
  font->Draw(target_(), x, y + baseline_shift, fitted.text, TextIndex(palette_(), color), Justify(align_), clip_);
  return fitted;
}

void TextFont::EndText() { drawing_ = false; }

}  // namespace tam
