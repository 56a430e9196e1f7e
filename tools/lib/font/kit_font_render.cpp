/*
 * Parses the font list and renders an entry of it into a 1-bit font with cells of one height.
 * RenderKitFont opens the face, has RenderGlyphs rasterise the characters at one pixel size, and
 * lets Assemble place them in cells by the ink that InkExtent measures. A given size goes straight
 * through, while an automatic one is searched from large to small until the ink fits. Glyph
 * vectors stay in character order throughout, so index i stands for character kKitFontFirst + i.
 */
#include "font/kit_font_render.h"

#include <algorithm>
#include <set>

#include "common/text_lines.h"
#include "font/freetype_face.h"

namespace tam::tools {
namespace {

// A glyph as FreeType rendered it: 1-bit rows, its placement against the pen and baseline.
struct MonoGlyph {
  int left = 0;     // pixels from the pen to the first column
  int top = 0;      // pixels from the baseline up to the first row
  int width = 0;
  int rows = 0;
  int advance = 0;  // hinted advance in whole pixels
  std::vector<uint8_t> bits;  // rows of `width` bytes, 0 or 1
};

// The first failure ends the whole run, so a returned vector has one glyph for each code. A
// character the face lacks is no failure: FreeType loads glyph 0, its missing-glyph shape,
// instead.
Result<std::vector<MonoGlyph>> RenderGlyphs(FT_Face face, int pixel_size, Hinting hinting) {
  using R = Result<std::vector<MonoGlyph>>;
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
    return R::Fail("the font has no pixel size " + std::to_string(pixel_size));
  }
  std::vector<MonoGlyph> glyphs;
  for (int code = kKitFontFirst; code <= kKitFontLast; ++code) {
    FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;
    if (hinting == Hinting::kAuto) flags |= FT_LOAD_FORCE_AUTOHINT;
    if (FT_Load_Char(face, static_cast<FT_ULong>(code), flags) != 0) {
      return R::Fail("cannot render character " + std::to_string(code));
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // A glyph without rows, such as the space, has no pixels to read, so its pixel mode does not
    // matter.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.rows > 0) {
      return R::Fail("FreeType did not render character " + std::to_string(code) + " in 1 bit");
    }
    MonoGlyph g;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bitmap.width);
    g.rows = static_cast<int>(bitmap.rows);
    // The advance comes in 1/64 pixel; adding 32 before the shift rounds to the nearest pixel, so
    // 608 (9.5 pixels) gives 640 >> 6 = 10.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g.bits.resize(static_cast<size_t>(g.width) * g.rows);
    for (int y = 0; y < g.rows; ++y) {
      // Pitch is the signed distance in bytes from one row to the next and may include padding, so
      // the row start cannot be worked out from the width.
      const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
      for (int x = 0; x < g.width; ++x) {
        // The leftmost pixel is the highest bit of its byte: x = 10 reads bit 5 of byte 1.
        g.bits[static_cast<size_t>(y) * g.width + x] = (row[x / 8] >> (7 - x % 8)) & 1;
      }
    }
    glyphs.push_back(std::move(g));
  }
  return R::Ok(std::move(glyphs));
}

bool MustFit(int code, CellFit fit) {
  if (fit == CellFit::kAllGlyphs) return true;
  return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
         (code >= 'a' && code <= 'z');
}

// Rows of ink above and below the baseline over the glyphs that must fit.
std::pair<int, int> InkExtent(const std::vector<MonoGlyph>& glyphs, CellFit fit) {
  // Both start at 0, so the baseline always bounds the extent. A glyph with top 7 and 9 rows gives
  // 7 above and 2 below; a quote mark with top 10 and 4 rows gives -6 below, which the maximum
  // ignores.
  int above = 0;
  int below = 0;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const MonoGlyph& g = glyphs[i];
    if (g.rows == 0 || !MustFit(kKitFontFirst + static_cast<int>(i), fit)) continue;
    above = std::max(above, g.top);
    below = std::max(below, g.rows - g.top);
  }
  return {above, below};
}

platform::KitFont Assemble(const std::vector<MonoGlyph>& glyphs, int cell_height, CellFit fit) {
  auto [above, below] = InkExtent(glyphs, fit);
  // Centre the ink in the cell; an odd spare row goes below, where descenders are lighter.
  const int spare = cell_height - (above + below);
  // In a cell of 16 with 11 rows above and 3 below, 2 are spare and the baseline lies at 12. When
  // the ink is taller than the cell, spare counts as 0, so rows at the bottom are lost before rows
  // at the top.
  const int ascent = std::clamp(above + std::max(spare, 0) / 2, 0, cell_height);
  platform::KitFont font;
  font.height = static_cast<uint16_t>(cell_height);
  font.ascent = static_cast<uint16_t>(ascent);
  font.first = kKitFontFirst;
  for (const auto& g : glyphs) {
    // A glyph bitmap starts at the pen; ink left of the pen (rare, one pixel) moves right.
    const int x0 = std::max(g.left, 0);
    const int width = g.width > 0 ? x0 + g.width : 0;
    const size_t row_bytes = (static_cast<size_t>(width) + 7) / 8;
    platform::KitGlyph kg;
    kg.width = static_cast<uint16_t>(width);
    kg.advance = static_cast<int16_t>(g.advance);
    // The offset is taken before the resize, while the end of the shared array is still this
    // glyph's start. An empty glyph adds no bytes but keeps its advance.
    kg.offset = static_cast<uint32_t>(font.bits.size());
    font.bits.resize(font.bits.size() + row_bytes * cell_height, 0);
    for (int y = 0; y < g.rows; ++y) {
      // With ascent 12 and top 9 the first glyph row lands in cell row 3. Rows can fall outside
      // when the size was given, or when the glyph is one that the fit does not measure.
      const int cell_y = ascent - g.top + y;
      if (cell_y < 0 || cell_y >= cell_height) continue;
      for (int x = 0; x < g.width; ++x) {
        if (!g.bits[static_cast<size_t>(y) * g.width + x]) continue;
        const int cell_x = x0 + x;
        font.bits[kg.offset + cell_y * row_bytes + cell_x / 8] |=
            static_cast<uint8_t>(0x80 >> (cell_x % 8));
      }
    }
    font.glyphs.push_back(kg);
  }
  return font;
}

}  // namespace

Result<std::vector<KitFontEntry>> ParseKitFontList(std::string_view text, std::string_view file) {
  using R = Result<std::vector<KitFontEntry>>;
  std::vector<KitFontEntry> entries;
  std::set<std::string> names;
  for (const auto& line : SplitSourceLines(text)) {
    auto fail = [&](const std::string& message) {
      return R::Fail(SourceError(file, line.number, message));
    };
    // Reading words[0] relies on SplitSourceLines returning no line without words.
    if (line.words[0] != "font") return fail("expected 'font', found '" + line.words[0] + "'");
    // A '=' here means that the name was left out, as in "font face=a.ttf"; the setting would
    // otherwise be taken for the name.
    if (line.words.size() < 2 || line.words[1].find('=') != std::string::npos) {
      return fail("'font' needs an output file name");
    }
    KitFontEntry entry;
    entry.name = line.words[1];
    if (!names.insert(entry.name).second) return fail("font " + entry.name + " is listed twice");
    for (size_t i = 2; i < line.words.size(); ++i) {
      auto kv = SplitKeyValue(line.words[i]);
      if (!kv) return fail("expected key=value, found '" + line.words[i] + "'");
      if (kv->key == "face") {
        entry.face_path = kv->value;
      } else if (kv->key == "cell") {
        auto v = ParseInteger(kv->value);
        // The lower bound also keeps 0 free to mean "no cell given", which the check after the
        // loop tests.
        if (!v || *v < 4 || *v > 256) return fail("cell must be 4..256 pixels");
        entry.cell_height = *v;
      } else if (kv->key == "size") {
        auto v = ParseInteger(kv->value);
        // Automatic is stored as 0, and a written 0 is refused by the range below, so only the
        // word selects the search.
        if (kv->value == "auto") entry.pixel_size = 0;
        else if (!v || *v < 4 || *v > 512) return fail("size must be 'auto' or 4..512 pixels");
        else entry.pixel_size = *v;
      } else if (kv->key == "hinting") {
        if (kv->value == "native") entry.hinting = Hinting::kNative;
        else if (kv->value == "auto") entry.hinting = Hinting::kAuto;
        else return fail("hinting must be 'native' or 'auto'");
      } else if (kv->key == "fit") {
        if (kv->value == "all") entry.fit = CellFit::kAllGlyphs;
        else if (kv->value == "alnum") entry.fit = CellFit::kLettersAndDigits;
        else return fail("fit must be 'all' or 'alnum'");
      } else {
        return fail("unknown key '" + kv->key + "'");
      }
    }
    if (entry.face_path.empty()) return fail("font " + entry.name + " needs face=PATH");
    if (entry.cell_height == 0) return fail("font " + entry.name + " needs cell=PIXELS");
    entries.push_back(std::move(entry));
  }
  if (entries.empty()) return R::Fail(std::string(file) + ": no fonts listed");
  return R::Ok(std::move(entries));
}

Result<RenderedKitFont> RenderKitFont(const KitFontEntry& entry) {
  using R = Result<RenderedKitFont>;
  auto face = FreetypeFace::Open(entry.face_path);
  if (!face) return R::Fail(face.Error());
  if (entry.pixel_size > 0) {
    auto glyphs = RenderGlyphs((*face)->Face(), entry.pixel_size, entry.hinting);
    if (!glyphs) return R::Fail(glyphs.Error());
    return R::Ok({Assemble(*glyphs, entry.cell_height, entry.fit), entry.pixel_size});
  }
  // Hinting moves rows in steps, so try sizes downward rather than scaling by the metrics.
  for (int size = entry.cell_height * 3 / 2; size >= 4; --size) {
    auto glyphs = RenderGlyphs((*face)->Face(), size, entry.hinting);
    if (!glyphs) return R::Fail(glyphs.Error());
    auto [above, below] = InkExtent(*glyphs, entry.fit);
    if (above + below <= entry.cell_height) {
      return R::Ok({Assemble(*glyphs, entry.cell_height, entry.fit), size});
    }
  }
  return R::Fail("no pixel size of " + entry.face_path + " fits a cell of " +
                 std::to_string(entry.cell_height) + " pixels");
}

}  // namespace tam::tools
