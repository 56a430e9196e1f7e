/*
 * Draws sample text in each font on one sheet and saves it as an enlarged PNG. WriteFontPreview
 * first measures all rows to size the surface, then draws them in palette indices, and last copies
 * the pixels to a larger bitmap whose palette gives the indices their colours.
 */
#include "font/font_preview.h"

#include <algorithm>
#include <iterator>

#include "platform/png_file.h"
#include "platform/surface.h"

namespace tam::tools {
namespace {

// These indices are drawn on the surface and looked up in the palette set below, so both must
// agree.
constexpr uint8_t kBackground = 0;
constexpr uint8_t kCellShade = 1;
constexpr uint8_t kText = 2;
constexpr uint8_t kLabel = 3;

const char* const kSamples[] = {
    " !\"#$%&'()*+,-./0123456789:;<=>?",
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_",
    "`abcdefghijklmnopqrstuvwxyz{|}~",
    "Version 1.0P  Length 03:25  Hit! Good",
};

// Used for measuring and for drawing, so the row always fits the width computed for it.
std::string Label(const PreviewFont& f) {
  return f.name + "  cell " + std::to_string(f.font->height) + ", ascent " +
         std::to_string(f.font->ascent);
}

}  // namespace

Status WriteFontPreview(const std::vector<PreviewFont>& fonts, int scale, const std::string& path) {
  constexpr int kMargin = 6;
  int width = 0;
  int height = kMargin;
  for (const auto& f : fonts) {
    for (const char* sample : kSamples) width = std::max(width, f.font->TextWidth(sample));
    width = std::max(width, f.font->TextWidth(Label(f)));
    // One label row plus the samples, each with a gap of 2. This must match how y advances while
    // drawing; a cell height of 16 gives 5 * 18 + 6 = 96.
    height += (f.font->height + 2) * (1 + std::size(kSamples)) + kMargin;
  }
  width += 2 * kMargin;
  platform::Surface surface(width, height);
  surface.SetBackColor(kBackground);
  surface.Clear();
  int y = kMargin;
  for (const auto& f : fonts) {
    // The first row carries the font's own name, then the samples; each cell is shaded so
    // that the cell height and the baseline can be judged against the ink.
    std::vector<std::string> lines{Label(f)};
    lines.insert(lines.end(), std::begin(kSamples), std::end(kSamples));
    for (const auto& text : lines) {
      surface.SetColor(kCellShade);
      surface.FillRect({kMargin, y, kMargin + f.font->TextWidth(text), y + f.font->height});
      // Compares addresses, which works because the loop variable is a reference into lines.
      surface.SetColor(&text == &lines[0] ? kLabel : kText);
      surface.UseFont(f.font);
      surface.DrawText(kMargin, y, text);
      y += f.font->height + 2;
    }
    y += kMargin;
  }
  platform::Bitmap big(width * scale, height * scale);
  big.palette[kBackground] = {40, 24, 16, 0};     // deep navy (blue, green, red)
  big.palette[kCellShade] = {72, 48, 36, 0};
  big.palette[kText] = {240, 248, 255, 0};
  big.palette[kLabel] = {90, 200, 255, 0};         // warm yellow
  for (int by = 0; by < big.height; ++by) {
    // Integer division repeats each pixel in a scale by scale block, so edges stay sharp: at scale
    // 3, columns 0 to 2 all read column 0.
    for (int bx = 0; bx < big.width; ++bx) big.Row(by)[bx] = surface.At(bx / scale, by / scale);
  }
  if (!platform::WritePngFile(path, big)) return Status::Fail("cannot write " + path);
  return Success();
}

}  // namespace tam::tools
