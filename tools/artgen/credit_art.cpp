// The credits page's background ("bgcredit.bmp") and the pack's "credit.ini", the credits
// table as fixed 246-byte records.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "art/text.h"
#include "art_set.h"
#include "scene_kit.h"
#include "screen_kit.h"
#include "stages/credit_table.h"

namespace tam::tools::artgen {
namespace {

using art::Align;
using art::Hex;
using art::Rect;

// The board holds both blocks: headings right-aligned on x 474 at y 70 and 230, rows from x 146
// to 474 at y 89 + 16 i and 249 + 16 i; the thanks lines are centred on (320, 430) and (320, 440).
void PaintCreditScene(cairo_t* cr, const art::FontFaces& fonts) {
  screen::PaintWall(cr);
  art::LightPool(cr, 320, 60, 320, 90, scene::kAmber, 0.10);
  // Title plate above the board.
  art::DrawPlate(cr, {250, 14, 140, 26}, {.radius = 4, .screws = true});
  art::DrawLabel(cr, {fonts.Bold(), 13}, "CREDITS", 320, 32, Align::kCentre,
                 {.fill = Hex(0x2a1604), .shadow_dy = 1, .shadow_alpha = 0.45,
                  .shadow = Hex(0xfff0c0), .tracking = 2});
  // The board and its two lists.
  screen::PaintBoard(cr, fonts, {122, 52, 376, 364}, "");
  for (const Rect& list : {Rect{134, 64, 352, 140}, Rect{134, 224, 352, 186}}) {
    art::RoundedRectPath(cr, list, 4);
    scene::Fill(cr, Hex(0x0c0705), 0.85);
    art::RoundedRectPath(cr, list.Inset(0.5), 4);
    scene::Stroke(cr, scene::kBrassDark, 1);
  }
  // A thin brass rule under each heading.
  for (double y : {86.5, 246.5}) {
    cairo_move_to(cr, 146, y);
    cairo_line_to(cr, 474, y);
    scene::Stroke(cr, scene::kBrassDark, 1);
  }
  // Two tam drums flanking the board, a nod to the game's name.
  for (double cx : {62.0, 578.0}) {
    art::EllipsePath(cr, cx, 250, 38, 12);
    scene::Fill(cr, Hex(0x6a3c1c));
    cairo_rectangle(cr, cx - 38, 250, 76, 60);
    auto body = art::LinearGradient(cx - 38, 0, cx + 38, 0,
                                    {{0, scene::kWineDark}, {0.45, scene::kWine}, {1, scene::kWineDark}});
    body.Use(cr);
    cairo_fill(cr);
    art::EllipsePath(cr, cx, 310, 38, 12);
    body.Use(cr);
    cairo_fill(cr);
    art::EllipsePath(cr, cx, 250, 36, 11);
    auto skin = art::RadialGradient(cx - 8, 246, 2, cx, 250, 38,
                                    {{0, Hex(0xf4e2b8)}, {1, Hex(0xb8945a)}});
    skin.Use(cr);
    cairo_fill(cr);
    for (double dx = -30; dx <= 30; dx += 15) {
      cairo_move_to(cr, cx + dx, 258);
      cairo_line_to(cr, cx + dx * 0.9, 318);
      scene::Stroke(cr, scene::kBrass, 1.5);
    }
  }
  // The thanks band and the product line's calm strip.
  art::RoundedRectPath(cr, {60, 421, 520, 26}, 5);
  scene::Fill(cr, Hex(0x0a0604), 0.85);
  art::RoundedRectPath(cr, {60.5, 421.5, 519, 25}, 5);
  scene::Stroke(cr, scene::kBrassDark, 1);
  cairo_rectangle(cr, 0, 466, 640, 14);
  scene::Fill(cr, Hex(0x080504));
}

void PutField(std::vector<uint8_t>& bytes, size_t at, size_t size, const std::string& text) {
  std::memcpy(bytes.data() + at, text.data(), std::min(text.size(), size - 1));
}

std::vector<uint8_t> CreditRecords() {
  std::vector<uint8_t> bytes;
  auto add = [&](const credits::CreditRow& row, const char* group) {
    const size_t at = bytes.size();
    bytes.resize(at + credits::kRecordBytes, 0);
    PutField(bytes, at, credits::kRoleBytes, row.role);
    PutField(bytes, at + credits::kRoleBytes, credits::kNameBytes, row.name);
    PutField(bytes, at + credits::kRoleBytes + credits::kNameBytes, credits::kGroupBytes, group);
  };
  for (const auto& row : credits::kBlock1) add(row, credits::kHeading1);
  for (const auto& row : credits::kBlock2) add(row, credits::kHeading2);
  return bytes;
}

}  // namespace

bool MakeCreditArt(ArtSet& set) {
  art::Canvas scene(screen::kW, screen::kH);
  PaintCreditScene(scene.Cr(), set.Fonts());
  if (!scene.Ok()) return set.Fail("bgcredit.bmp: " + scene.Error());
  // The lists' faces stay flat so that the texts sit on one colour.
  auto exact = [](int x, int y) {
    return x >= 138 && x < 482 && ((y >= 68 && y < 200) || (y >= 228 && y < 406));
  };
  if (!screen::AddBackground(set, "bgcredit.bmp", scene.ToImage(), exact, nullptr)) return false;
  set.AddFile("credit.ini", CreditRecords());
  return true;
}

}  // namespace tam::tools::artgen
