// The result screen (background, pointer, score bar frame, record and send buttons, button
// highlights, the record and send dialog) and the loading screen's background.
#include <string>

#include "art/text.h"
#include "art_set.h"
#include "post_layout.h"
#include "scene_kit.h"
#include "main_menu_scene.h"
#include "screen_kit.h"

namespace tam::tools::artgen {
namespace {

using art::Align;
using art::Hex;
using art::Rect;
using art::Rgb;
using screen::Lit;
using namespace post;

Rect ButtonRect(const Button& b) {
  return {double(b.left), double(b.top), double(b.right - b.left), double(b.bottom - b.top)};
}

// The bar frame of one ranking row with its top-left at (x, y): brass rim, dark groove.
void PaintScoreBar(cairo_t* cr, double x, double y) {
  art::RoundedRectPath(cr, {x + 0.5, y + 0.5, kBarW - 1.0, kBarH - 1.0}, 3);
  auto rim = art::LinearGradient(0, y, 0, y + kBarH,
                                 {{0, scene::kBrassLight}, {0.5, scene::kBrass}, {1, scene::kBrassDark}});
  rim.Use(cr);
  cairo_fill(cr);
  cairo_rectangle(cr, x + 2, y + 3, kBarW - 4, kBarH - 5);
  scene::Fill(cr, Hex(0x0a0604));
  // Quarter marks.
  for (int q = 1; q < 4; ++q) {
    cairo_rectangle(cr, x + 2 + q * 49, y + 1, 1, 2);
    scene::Fill(cr, Hex(0x3a2208));
  }
}

void PaintPostScene(cairo_t* cr, const art::FontFaces& fonts, Rgb row_fill) {
  screen::PaintWall(cr);
  // Title board across the top (the song title is drawn at (35, 25)).
  screen::PaintBoard(cr, fonts, {20, 12, 600, 50}, "");
  art::LightPool(cr, 320, 37, 300, 30, scene::kAmber, 0.12);
  art::DrawLabel(cr, {fonts.Bold(), 10}, "RESULT", 604, 42, Align::kRight,
                 {.fill = Hex(0x8a6a30), .tracking = 2});
  // Ranking list board with columns.
  const Rect list{kListLeft + 0.0, kListTop + 0.0, double(kListRight - kListLeft),
                  double(kListBottom - kListTop)};
  screen::PaintBoard(cr, fonts, list, "RANKING");
  screen::PaintRecess(cr, list.Inset(8), row_fill);
  // Judgement counts board.
  screen::PaintBoard(cr, fonts, {kCountsLeft + 0.0, kCountsTop + 0.0,
                                 double(kCountsRight - kCountsLeft),
                                 double(kCountsBottom - kCountsTop)},
                     "JUDGE");
  for (double y : {174.5, 189.5, 204.5, 219.5, 234.5}) {
    cairo_move_to(cr, 522, y);
    cairo_line_to(cr, 630, y);
    scene::Stroke(cr, Hex(0x3a2a18), 1);
  }
  cairo_move_to(cr, 522, 242.5);
  cairo_line_to(cr, 630, 242.5);
  scene::Stroke(cr, scene::kBrassDark, 1);
  // Message board.
  screen::PaintBoard(cr, fonts, {kMessageLeft + 0.0, kMessageTop + 0.0,
                                 double(kMessageRight - kMessageLeft),
                                 double(kMessageBottom - kMessageTop)},
                     "");
  art::LightPool(cr, 300, 362, 200, 30, scene::kAmber, 0.12);
  // Button column: record and send are drawn over the wall only for songs with ranking (their
  // places show the wall otherwise, never an empty socket); retry and select unlit.
  screen::PaintButton(cr, fonts, ButtonRect(kButtons[2]), "RETRY", Lit::kOff);
  screen::PaintButton(cr, fonts, ButtonRect(kButtons[3]), "SELECT", Lit::kOff);
  art::DrawLabel(cr, {fonts.Bold(), 7}, "R", kButtons[2].left - 6, kButtons[2].top + 17,
                 Align::kRight, {.fill = Hex(0x6a5030)});
  art::DrawLabel(cr, {fonts.Bold(), 7}, "S", kButtons[3].left - 6, kButtons[3].top + 17,
                 Align::kRight, {.fill = Hex(0x6a5030)});
  // A calm strip at the bottom left for the table's folder name.
  cairo_rectangle(cr, 0, 466, 520, 14);
  scene::Fill(cr, Hex(0x080504));
}

// The loading screen: curtains parted around a dark stage, a spotlight, and the wings.
void PaintPreScene(cairo_t* cr, const art::FontFaces& fonts) {
  screen::PaintWall(cr);
  // Stage floor.
  auto floor = art::LinearGradient(0, 330, 0, 480, {{0, Hex(0x2a1608)}, {1, Hex(0x0a0503)}});
  floor.Use(cr);
  cairo_rectangle(cr, 0, 330, 640, 150);
  cairo_fill(cr);
  scene::WoodGrain(cr, {0, 330, 640, 150}, scene::Grain::kHorizontal, 41, 0.25);
  cairo_rectangle(cr, 0, 328, 640, 3);
  scene::Fill(cr, scene::kBrassDark);
  // Spotlight cone and pool.
  scene::Polygon(cr, {{290, 0}, {350, 0}, {470, 390}, {170, 390}});
  auto beam = art::LinearGradient(0, 0, 0, 390, {{0, scene::kWarmLight, 0.16}, {1, scene::kWarmLight, 0.03}});
  beam.Use(cr);
  cairo_fill(cr);
  art::LightPool(cr, 320, 372, 170, 28, scene::kWarmLight, 0.35);
  // Curtains on both sides with folds.
  for (int side = 0; side < 2; ++side) {
    const double x0 = side == 0 ? 0 : 560, x1 = side == 0 ? 80 : 640;
    auto cloth = art::LinearGradient(x0, 0, x1, 0, {{0, scene::kWineDark}, {1, scene::kWine}});
    if (side == 1) cloth = art::LinearGradient(x1, 0, x0, 0, {{0, scene::kWineDark}, {1, scene::kWine}});
    cloth.Use(cr);
    cairo_rectangle(cr, x0, 0, 80, 480);
    cairo_fill(cr);
    for (double f = x0 + 8; f < x1; f += 14) {
      auto fold = art::LinearGradient(f, 0, f + 14, 0,
                                      {{0, Hex(0x000000), 0.35}, {0.5, scene::kWineLight, 0.25},
                                       {1, Hex(0x000000), 0.35}});
      fold.Use(cr);
      cairo_rectangle(cr, f, 0, 14, 480);
      cairo_fill(cr);
    }
  }
  // Valance with brass trim and tassels.
  cairo_rectangle(cr, 0, 0, 640, 34);
  auto valance = art::LinearGradient(0, 0, 0, 34, {{0, scene::kWineDark}, {1, scene::kWine}});
  valance.Use(cr);
  cairo_fill(cr);
  for (double x = 0; x < 640; x += 40) {
    art::EllipsePath(cr, x + 20, 34, 20, 10);
    scene::Fill(cr, scene::kWine);
  }
  cairo_rectangle(cr, 0, 34, 640, 2);
  scene::Fill(cr, scene::kBrass);
  // The title board where the song's name stands (centred on x 320 from y 190).
  screen::PaintBoard(cr, fonts, {90, 168, 460, 96}, "NOW ON STAGE");
  art::RoundedRectPath(cr, {100, 178, 440, 76}, 4);
  scene::Fill(cr, Hex(0x180c06), 0.85);
  // A dark plate behind the genre text at the top left.
  art::RoundedRectPath(cr, {4, 2, 300, 30}, 5);
  scene::Fill(cr, Hex(0x120406), 0.8);
  // Drum kit silhouette on the stage.
  for (double cx : {250.0, 390.0}) {
    art::EllipsePath(cr, cx, 352, 34, 8);
    scene::Fill(cr, Hex(0x1e120a));
  }
  art::EllipsePath(cr, 320, 350, 44, 30);
  scene::Fill(cr, Hex(0x24160c));
  art::EllipsePath(cr, 320, 350, 44, 30);
  scene::Stroke(cr, scene::kBrassDark, 2);
  art::EllipsePath(cr, 320, 350, 30, 20);
  scene::Stroke(cr, Hex(0x4a3014), 1);
  // Bottom right plate behind the status line (right/bottom at (625, 475)).
  art::RoundedRectPath(cr, {330, 452, 306, 26}, 5);
  scene::Fill(cr, Hex(0x0a0604), 0.85);
}

// The record and send dialog over the result screen: a lacquered board with a brass rim at
// (150, 169)-(489, 311), its two fields, the save-password box and the OK and Cancel buttons.
constexpr int kDlgLeft = 150, kDlgTop = 169, kDlgRight = 489, kDlgBottom = 311;
constexpr Button kDlgOk{335, 287, 367, 305, "OK"};
constexpr Button kDlgCancel{397, 287, 476, 305, "CANCEL"};
constexpr int kCheckLeft = 286, kCheckTop = 264, kCheckSize = 6;

void PaintSendDialog(cairo_t* cr, const art::FontFaces& fonts, const std::string& title) {
  const Rect r{double(kDlgLeft), double(kDlgTop), double(kDlgRight - kDlgLeft), double(kDlgBottom - kDlgTop)};
  screen::PaintDialogBoard(cr, r);
  art::DrawLabel(cr, {fonts.Bold(), 13}, title, r.CentreX(), r.y + 26, Align::kCentre,
                 {.fill = Hex(0xffd890), .shadow_dy = 1, .shadow_alpha = 0.5, .tracking = 3});
  const art::Font label{fonts.Bold(), 9};
  const art::LabelStyle label_style{.fill = Hex(0xd8b888), .tracking = 1};
  art::DrawLabel(cr, label, "RANKING ID", 278, 229, Align::kRight, label_style);
  art::DrawLabel(cr, label, "PASSWORD", 278, 249, Align::kRight, label_style);
  // The fields are parchment: the game draws their text in dark inks (brown while typed, navy
  // otherwise).
  screen::PaintRecess(cr, {285, 216, 189, 17}, Hex(0xeadcbc));
  screen::PaintRecess(cr, {285, 238, 189, 14}, Hex(0xeadcbc));
  screen::PaintRecess(cr, {kCheckLeft - 2.0, kCheckTop - 2.0, kCheckSize + 4.0, kCheckSize + 4.0}, Hex(0x0c0806));
  art::DrawLabel(cr, {fonts.Regular(), 9}, "Save Password", 298, 271, Align::kLeft, {.fill = Hex(0xd8b888)});
  for (const Button* b : {&kDlgOk, &kDlgCancel})
    screen::PaintButton(cr, fonts, ButtonRect(*b), b->label, Lit::kOff, 11);
}

// The tick of the save-password box: a lit amber lamp filling the box.
void PaintCheck(cairo_t* cr) {
  art::RoundedRectPath(cr, {kCheckLeft + 0.5, kCheckTop + 0.5, kCheckSize - 1.0, kCheckSize - 1.0}, 1.5);
  auto lamp = art::LinearGradient(0, kCheckTop, 0, kCheckTop + kCheckSize,
                                  {{0, Hex(0xfff0b0)}, {0.5, Hex(0xffc040)}, {1, Hex(0xc07010)}});
  lamp.Use(cr);
  cairo_fill(cr);
}

bool AddSendDialog(ArtSet& set, const art::RgbaImage& shown) {
  const art::IndexSet allowed = set.ArtIndexes();
  const art::FontFaces& fonts = set.Fonts();
  const int w = kDlgRight - kDlgLeft, h = kDlgBottom - kDlgTop;
  const art::RgbaImage send =
      screen::With(shown, [&](cairo_t* cr) { PaintSendDialog(cr, fonts, "SEND TO RANKING SERVER"); });
  const art::RgbaImage record =
      screen::With(shown, [&](cairo_t* cr) { PaintSendDialog(cr, fonts, "RECORD TO RANKING FILE"); });
  const auto at = screen::At(allowed, kDlgLeft, kDlgTop);
  if (!screen::AddCut(set, "post_send_back.bmp", send, kDlgLeft, kDlgTop, w, h, at)) return false;
  if (!screen::AddCut(set, "post_send_back1.bmp", record, kDlgLeft, kDlgTop, w, h, at)) return false;
  const art::RgbaImage ticked = screen::With(send, PaintCheck);
  if (!screen::AddCut(set, "post_send_check.bmp", ticked, kCheckLeft, kCheckTop, kCheckSize, kCheckSize,
                      screen::At(allowed, kCheckLeft, kCheckTop)))
    return false;
  const struct {
    const Button* button;
    const char* name;
  } lit[] = {{&kDlgOk, "post_send_ok.bmp"}, {&kDlgCancel, "post_send_cancel.bmp"}};
  for (const auto& l : lit) {
    const Button& b = *l.button;
    const art::RgbaImage img = screen::With(
        send, [&](cairo_t* cr) { screen::PaintButton(cr, fonts, ButtonRect(b), b.label, Lit::kOn, 11); });
    if (!screen::AddCut(set, l.name, img, b.left, b.top, b.right - b.left, b.bottom - b.top,
                        screen::At(allowed, b.left, b.top)))
      return false;
  }
  return true;
}

}  // namespace

bool MakePostArt(ArtSet& set) {
  const art::FontFaces& fonts = set.Fonts();
  const art::IndexSet allowed = set.ArtIndexes();
  const auto& p = set.Palette();
  const Rgb row_fill = art::FromPalette(p.colours, *p.Find("wood_01"));

  art::Canvas scene(screen::kW, screen::kH);
  PaintPostScene(scene.Cr(), fonts, row_fill);
  if (!scene.Ok()) return set.Fail("bgpost.bmp: " + scene.Error());
  const art::RgbaImage base = scene.ToImage();
  // The list's inner face stays flat so the bar frames and texts sit on one colour.
  auto exact = [](int x, int y) {
    return x >= kListLeft + 8 && x < kListRight - 8 && y >= kListTop + 8 && y < kListBottom - 8;
  };
  art::RgbaImage shown;
  if (!screen::AddBackground(set, "bgpost.bmp", base, exact, &shown)) return false;

  // Bar frame: opaque, on the list's flat face (the same at every row).
  art::Canvas bar(kBarW, kBarH);
  cairo_rectangle(bar.Cr(), 0, 0, kBarW, kBarH);
  scene::Fill(bar.Cr(), row_fill);
  PaintScoreBar(bar.Cr(), 0, 0);
  art::QuantizeOptions flat;
  flat.allowed = allowed;
  if (!set.Add("post_score_bar.bmp", bar, flat)) return false;

  // Record and send buttons (unlit) and the four highlights (lit), cut from the scene.
  for (int i = 0; i < 2; ++i) {
    const Button& b = kButtons[i];
    const art::RgbaImage img = screen::With(
        shown, [&](cairo_t* cr) { screen::PaintButton(cr, fonts, ButtonRect(b), b.label, Lit::kOff); });
    const std::string name = i == 0 ? "post_record_button.bmp" : "post_send_button.bmp";
    if (!screen::AddCut(set, name, img, b.left, b.top, b.right - b.left, b.bottom - b.top,
                        screen::At(allowed, b.left, b.top)))
      return false;
  }
  for (int i = 0; i < 4; ++i) {
    const Button& b = kButtons[i];
    const art::RgbaImage img = screen::With(
        shown, [&](cairo_t* cr) { screen::PaintButton(cr, fonts, ButtonRect(b), b.label, Lit::kOn); });
    if (!screen::AddCut(set, "post_btn" + std::to_string(i) + ".bmp", img, b.left, b.top,
                        b.right - b.left, b.bottom - b.top, screen::At(allowed, b.left, b.top)))
      return false;
  }
  if (!AddSendDialog(set, shown)) return false;
  art::Canvas pointer(16, 24);
  PaintPointer(pointer.Cr());  // the main menu's arrow
  art::QuantizeOptions keyed;
  keyed.allowed = allowed;
  keyed.transparent_key = 255;
  if (!set.Add("Post_cursor.bmp", pointer, keyed)) return false;

  art::Canvas pre(screen::kW, screen::kH);
  PaintPreScene(pre.Cr(), fonts);
  if (!pre.Ok()) return set.Fail("bgpre.bmp: " + pre.Error());
  return screen::AddBackground(set, "bgpre.bmp", pre.ToImage(), [](int, int) { return false; },
                               nullptr);
}

}  // namespace tam::tools::artgen
