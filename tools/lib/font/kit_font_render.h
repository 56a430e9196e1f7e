#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/kit_font.h"

namespace tam::tools {

// The kit fonts hold the printable ASCII characters.
inline constexpr int kKitFontFirst = 32;
inline constexpr int kKitFontLast = 126;

// Which glyphs must fit the cell whole: all of them, or only letters and digits (then the
// tallest brackets and bars may lose a row at the cell's edge, and small sizes gain a row).
enum class CellFit { kAllGlyphs, kLettersAndDigits };

// The font's own hinting instructions, or FreeType's automatic hinter (which can give rounder,
// more even letters at the smallest sizes).
enum class Hinting { kNative, kAuto };

// One kit font to make: the output file name, the outline font it is rendered from, the cell
// height in pixels and the FreeType pixel size (0: the largest size whose glyphs fit the cell).
struct KitFontEntry {
  std::string name;
  std::string face_path;
  int cell_height = 0;
  int pixel_size = 0;
  CellFit fit = CellFit::kAllGlyphs;
  Hinting hinting = Hinting::kNative;
};

// Parses the font list source. Each line reads
//   font NAME.fnt face=PATH cell=PIXELS [size=PIXELS|auto] [fit=all|alnum] [hinting=native|auto]
// Errors name the file and line.
Result<std::vector<KitFontEntry>> ParseKitFontList(std::string_view text, std::string_view file);

struct RenderedKitFont {
  platform::KitFont font;
  int pixel_size = 0;  // the FreeType pixel size that was used
};

// Renders characters 32..126 monochrome (1 bit, hinted for monochrome) into a kit font with
// the entry's cell height. With an automatic size every glyph fits the cell whole; with a given
// size, rows outside the cell are cut. The baseline sits so that the ink of the glyphs that must
// fit is centred in the cell.
Result<RenderedKitFont> RenderKitFont(const KitFontEntry& entry);

}  // namespace tam::tools
