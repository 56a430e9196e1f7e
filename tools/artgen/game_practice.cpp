// The practice board of the left wing and the pause sign over the field.
#include <string>
#include <vector>

#include "art/shapes.h"
#include "art/text.h"
#include "game_layout.h"
#include "game_plates.h"
#include "game_scene.h"
#include "scene_kit.h"

namespace tam::tools::artgen::game {
namespace {

using art::Rect;
using scene::Fill;
using scene::Hex;
using scene::Stroke;

constexpr art::Rgb kCaption = Hex(0xd8b070);

// One line of the board: key caps on the left, then the caption, then perhaps a window for a
// value.
struct Row {
  std::vector<std::string> keys;
  const char* caption;
  // Chooses the window: none, kPracticeValue or kPracticeWideValue.
  enum class Value { kNone, kNarrow, kWide } value;
};

}  // namespace

// Paints just the fixed parts of the board. The value windows are left dark and empty.
void PaintPracticeBoard(cairo_t* cr, const art::FontFaces& fonts) {
  const Rect board{kPracticeX + 0.5, kPracticeY + 0.5, kPracticeW - 1.0, kPracticeH - 1.0};
  art::DrawPanel(cr, board, PlatePanel(6, 0, 0));
  for (double rx : {board.x + 7, board.Right() - 7}) {
    for (double ry : {board.y + 7, board.Bottom() - 7}) {
      art::EllipsePath(cr, rx, ry, 1.6, 1.6);
      Fill(cr, scene::kBrass);
    }
  }
  // The header: the board's name engraved, the window of the bar being played.
  art::DrawLabel(cr, {fonts.Bold(), 11}, "PRACTICE", kPracticeX + 14, kPracticeY + 16, art::Align::kLeft,
                 {.fill = Hex(0xffd060), .shadow_dy = 1, .shadow_alpha = 0.8, .tracking = 1.2});
  const auto& bar = kPracticeBarWindow;
  art::DrawLabel(cr, {fonts.Bold(), 6.5}, "BAR", bar.x - 4, bar.y + 10, art::Align::kRight,
                 {.fill = kCaption, .tracking = 0.6});
  // Brace initialisation refuses an implicit conversion from a non-constant integer to double,
  // hence the casts.
  PaintPlateWindow(cr, {static_cast<double>(bar.x), static_cast<double>(bar.y), static_cast<double>(bar.w), static_cast<double>(bar.h)});
  cairo_move_to(cr, kPracticeX + 8, kPracticeRowY - 3.5);
  cairo_line_to(cr, kPracticeX + kPracticeW - 8, kPracticeRowY - 3.5);
  Stroke(cr, scene::kBrassDark, 1);

  // A row's index sets its height on the board, so reordering or inserting rows moves the value
  // windows too.
  const std::vector<Row> rows = {
      {{"F7", "F8"}, "SPEED", Row::Value::kNarrow},
      {{"F9", "F10"}, "LOOP", Row::Value::kNarrow},
      {{"TAB", "PG\xe2\x86\x95"}, "EDGE", Row::Value::kNarrow},
      {{"F11"}, "LOOP OFF", Row::Value::kNone},
      {{}, "PASS", Row::Value::kWide},
      {{"F4"}, "WAIT", Row::Value::kNarrow},
      {{"P"}, "PAUSE   (PAUSE KEY)", Row::Value::kNone},
  };
  const art::Font caption{fonts.Bold(), 7.5};
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const double y = kPracticeRowY + static_cast<double>(i) * kPracticeRowH;
    double x = kPracticeX + 8;
    for (const std::string& key : row.keys) {
      // The length is in bytes, not characters: "F7" has 2 and gets the larger type, "F10" has 3
      // and the smaller, and the arrow after PG counts as 3 on its own.
      PaintKeyCap(cr, {fonts.Bold(), key.size() > 2 ? 6.5 : 7.5}, {x, y + 4, 24, 14}, key);
      // Caps are 24 wide with gaps of 3. Two end at 8 + 27 + 24 = 59, just short of the caption at
      // 64; a third would run into it.
      x += 27;
    }
    // A row with a single key still starts its caption at 64, so the captions line up. Without
    // keys the caption takes the caps' place.
    const double caption_x = row.keys.empty() ? kPracticeX + 8 : kPracticeX + 64;
    art::DrawLabel(cr, caption, row.caption, caption_x, y + 14.5, art::Align::kLeft, {.fill = kCaption, .tracking = 0.6});
    if (row.value != Row::Value::kNone) {
      const Window& w = row.value == Row::Value::kWide ? kPracticeWideValue : kPracticeValue;
      // The window's x is a screen position, but its y counts from the top of the row, which lets
      // all rows share two window definitions. The bar window above is placed by screen position
      // in both directions.
      PaintPlateWindow(cr, {static_cast<double>(w.x), y + w.y, static_cast<double>(w.w), static_cast<double>(w.h)});
    }
  }
}

void PaintPauseSign(cairo_t* cr, const art::FontFaces& fonts) {
  const Rect sign{kPauseX + 0.5, kPauseY + 0.5, kPauseW - 1.0, kPauseH - 1.0};
  art::DrawPanel(cr, sign,
                 {.top = Hex(0x5a1a0c),
                  .bottom = Hex(0x2a0806),
                  .border = scene::kBrass,
                  .radius = 6,
                  .border_width = 2,
                  .highlight_alpha = 0.3,
                  .shadow_offset = 0,
                  .shadow_alpha = 0});
  const auto& w = kPauseWindow;
  PaintPlateWindow(cr, {static_cast<double>(w.x), static_cast<double>(w.y), static_cast<double>(w.w), static_cast<double>(w.h)});
  // The number of studs follows from the width: a sign 100 wide gets them at 8, 19 and so on up to
  // 85, eight in all, as 96 is no longer below the limit.
  for (double x = sign.x + 8; x < sign.Right() - 4; x += 11) {
    art::EllipsePath(cr, x, sign.Bottom() - 6, 1.6, 1.6);
    Fill(cr, Hex(0xffd890));
  }
  art::DrawLabel(cr, {fonts.Bold(), 7}, "P OR PAUSE: GO ON", sign.CentreX(), sign.Bottom() - 11, art::Align::kCentre,
                 {.fill = kCaption, .tracking = 0.6});
}

}  // namespace tam::tools::artgen::game
