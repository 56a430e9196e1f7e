// The select screen: background, pointer, hover highlights, song kind buttons, level meters,
// part mode pictures, script-mode icons and the ranking mark.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "art/compose.h"
#include "art/text.h"
#include "art_set.h"
#include "scene_kit.h"
#include "main_menu_scene.h"
#include "screen_kit.h"
#include "select_layout.h"

namespace tam::tools::artgen {
namespace {

using art::Align;
using art::Hex;
using art::Rect;
using art::Rgb;
using screen::Lit;
using namespace select;

// Flat palette colours of the areas the program draws on with its own colours.
struct SelectColours {
  Rgb list;   // list face under text 214 and bar 13
  Rgb strip;  // the ranking icons' column
  Rgb track;  // scrollbar groove under thumb 13
  Rgb field;  // name slot under the player name
};

// The palette must hold all four names, since each lookup is dereferenced directly. The returned
// values follow the field order of SelectColours, so reordering either side swaps colours without
// a compile error.
SelectColours MakeColours(const art::PaletteSource& p) {
  auto c = [&](const char* name) { return art::FromPalette(p.colours, *p.Find(name)); };
  return {c("wood_01"), c("wood_02"), c("wood_00"), c("navy_01")};
}

// The casts are spelled out because braces refuse to narrow an int variable to double.
Rect R(const Box& b) { return {double(b.x), double(b.y), double(b.w), double(b.h)}; }

// A song kind button: big word, small word under it.
void PaintKindButton(cairo_t* cr, const art::FontFaces& fonts, const Box& b, const char* big,
                     const char* small, Lit lit) {
  // Drawn slightly inside the box, because MakeSelectArt cuts the lit picture at exactly the box's
  // edges and a rim outside them would be lost.
  const Rect r = R(b).Inset(1);
  // The label is left empty: the two words are drawn below in two sizes, which a single label
  // cannot give.
  screen::PaintButton(cr, fonts, r, "", lit);
  const bool on = lit == Lit::kOn;
  const Rgb ink = on ? Hex(0x3a1400) : Hex(0x1e1006);
  const Rgb shine = on ? Hex(0xfffbe8) : Hex(0xd8b070);
  art::DrawLabel(cr, {fonts.Bold(), 15}, big, r.CentreX(), r.y + 26, Align::kCentre,
                 {.fill = ink, .shadow_dy = 1, .shadow_alpha = 0.45, .shadow = shine});
  art::DrawLabel(cr, {fonts.Bold(), 7.5}, small, r.CentreX(), r.y + 40, Align::kCentre,
                 {.fill = ink, .tracking = 0.8});
  // The small lamp in the top left corner exists only in the lit picture.
  if (on) {
    art::EllipsePath(cr, r.x + 8, r.y + 8, 2.5, 2.5);
    scene::Fill(cr, Hex(0xff6030));
  }
}

// The mascot arrow button: a brass triangle pointing left or right.
void PaintArrow(cairo_t* cr, const Box& b, bool right, Lit lit) {
  const bool on = lit == Lit::kOn;
  // The inset leaves room for the outline. The left arrow's box {290, 295, 12, 13} gives x 291.5
  // to 300.5 and y 296.5 to 306.5, with the tip at half height, y 301.5.
  const double x0 = b.x + 1.5, x1 = b.x + b.w - 1.5, y0 = b.y + 1.5, y1 = b.y + b.h - 1.5;
  if (right)
    scene::Polygon(cr, {{x0, y0}, {x1, (y0 + y1) / 2}, {x0, y1}});
  else
    scene::Polygon(cr, {{x1, y0}, {x0, (y0 + y1) / 2}, {x1, y1}});
  auto fill = art::LinearGradient(0, y0, 0, y1,
                                  {{0, on ? Hex(0xfff4c0) : Hex(0xd8b060)},
                                   {1, on ? Hex(0xffa830) : Hex(0x8a6224)}});
  fill.Use(cr);
  // Keeps the path, so that the outline follows the same triangle.
  cairo_fill_preserve(cr);
  scene::Stroke(cr, Hex(0x1a0c04), 1);
}

// The level meter: "LV" and ten segments, `lit` of them alight (0: the empty slot).
void PaintLevel(cairo_t* cr, const art::FontFaces& fonts, int lit) {
  const Rect r{kLevelX + 0.0, kLevelY + 0.0, kLevelW + 0.0, kLevelH + 0.0};
  // The opaque fill covers the whole meter first, so a lit meter painted over the scene leaves
  // nothing of the empty one beneath it.
  cairo_rectangle(cr, r.x, r.y, r.w, r.h);
  scene::Fill(cr, Hex(0x070403));
  // Half-pixel offsets centre the one-pixel line on a pixel row or column; on whole coordinates it
  // would smear over two.
  cairo_rectangle(cr, r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1);
  scene::Stroke(cr, scene::kBrassDark, 1);
  art::DrawLabel(cr, {fonts.Bold(), 7}, "LV", r.x + 3, r.y + 10, Align::kLeft,
                 {.fill = lit > 0 ? Hex(0xffe2a0) : Hex(0x6a5030)});
  for (int i = 0; i < 10; ++i) {
    // Segments are 3.4 wide and 4.6 apart: the tenth runs from 57.4 to 60.8 within the 64 wide
    // meter.
    const Rect seg{r.x + 16 + i * 4.6, r.y + 3, 3.4, r.h - 6};
    // t runs from 0 to 1 over the ten segments: green to yellow in the first half, yellow to red
    // in the second. Segment 4 (t = 0.44) is still slightly green and segment 5 (t = 0.56) already
    // slightly red.
    const double t = i / 9.0;
    const Rgb on = t < 0.5 ? art::Mix(Hex(0x60e060), Hex(0xffe040), t * 2)
                           : art::Mix(Hex(0xffe040), Hex(0xff4030), (t - 0.5) * 2);
    cairo_rectangle(cr, seg.x, seg.y, seg.w, seg.h);
    // With `lit` = 3, segments 0, 1 and 2 shine. The others keep a 12% tint of their own colour,
    // so the scale stays readable when dark.
    scene::Fill(cr, i < lit ? on : art::Mix(Hex(0x181008), on, 0.12));
  }
}

// The part board's mode pictures: a dark screen with a caption and a small sign.
void PaintModeScreen(cairo_t* cr, const art::FontFaces& fonts, Rect r, bool mix) {
  // The corners outside the rounded outline are not painted; they keep the part board of the scene
  // beneath.
  art::RoundedRectPath(cr, r.Inset(0.5), 4);
  auto glass = art::LinearGradient(0, r.y, 0, r.Bottom(),
                                   {{0, Hex(0x10182c)}, {1, Hex(0x060810)}});
  glass.Use(cr);
  cairo_fill_preserve(cr);
  scene::Stroke(cr, scene::kBrass, 1);
  const Rgb glow = mix ? Hex(0x80e8e8) : Hex(0xffc060);
  art::LightPool(cr, r.x + 24, r.CentreY(), 26, 20, glow, 0.18);
  if (mix) {
    // Four faders.
    for (int i = 0; i < 4; ++i) {
      const double x = r.x + 12 + i * 8;
      cairo_rectangle(cr, x, r.y + 10, 2, r.h - 20);
      scene::Fill(cr, Hex(0x304050));
      // (i * 7) % 4 gives 0, 3, 2, 1, so the knobs sit 12, 30, 24 and 18 below the top: uneven but
      // the same on every run. In the 50 high picture the slots span 10 to 40, which holds the
      // lowest knob, 30 to 35.
      const double knob = r.y + 12 + ((i * 7) % 4) * 6;
      cairo_rectangle(cr, x - 2.5, knob, 7, 5);
      scene::Fill(cr, glow);
    }
  } else {
    // A spotlit single key.
    cairo_rectangle(cr, r.x + 12, r.y + 12, 26, r.h - 24);
    scene::Fill(cr, Hex(0x2a2018));
    // The bright key takes the middle 10 of the 26 pixels, leaving 8 dark ones on either side.
    cairo_rectangle(cr, r.x + 20, r.y + 12, 10, r.h - 24);
    scene::Fill(cr, glow);
  }
  const art::Font big{fonts.Bold(), 13};
  const art::Font small{fonts.Bold(), 7.5};
  art::DrawLabel(cr, big, mix ? "MIX PART" : "SOLO PART", r.x + 50, r.y + 22, Align::kLeft,
                 {.fill = glow, .tracking = 0.6});
  art::DrawLabel(cr, small, mix ? "ALL PARTS TOGETHER" : "ONE PART IS YOURS", r.x + 50,
                 r.y + 36, Align::kLeft, {.fill = art::Mix(glow, Hex(0x404040), 0.35)});
}

// The icons' backdrop: a dark screen with a row socket per icon.
void PaintIconBackdrop(cairo_t* cr) {
  // Painted in screen coordinates, so the caller's canvas must be screen-sized; whatever lies
  // outside the rounded outline stays transparent there.
  const Rect r{kIconBgX + 0.5, kIconBgY + 0.5, kIconBgW - 1.0, kIconBgH - 1.0};
  art::RoundedRectPath(cr, r, 5);
  scene::Fill(cr, Hex(0x0a0a12));
  // The path is laid again because scene::Fill ends in cairo_fill, which clears it.
  art::RoundedRectPath(cr, r, 5);
  scene::Stroke(cr, scene::kBrassDark, 1);
  for (int i = 0; i < 5; ++i) {
    // The sockets come from the same boxes as the icons, so a moved icon takes its socket along.
    // Half the height as radius makes the ends fully round.
    const Rect s = R(kIcons[i]).Inset(2);
    art::RoundedRectPath(cr, s, s.h / 2);
    scene::Fill(cr, Hex(0x181420));
  }
}

// Index i ties together the label, its colour, the box kIcons[i] and the file BMX_ICON0i.bmp;
// reorder them all or none.
constexpr const char* kIconLabels[5] = {"SINGLE PLAY", "COUPLE PLAY", "DOUBLE PLAY",
                                        "WAV KEY SOUNDS", "MIDI SOUNDS"};
constexpr uint32_t kIconColours[5] = {0x70c0ff, 0xff9060, 0xc080ff, 0x80f090, 0xffd060};

// The key help board's rows.
void PaintKeyHelp(cairo_t* cr, const art::FontFaces& fonts, Rect board) {
  struct Row {
    const char* key;
    const char* what;
  };
  constexpr Row rows[] = {{"ENTER", "Play / open"}, {"BS", "Folder up"},   {"\u2190 \u2192", "Part"},
                          {"F1 F3", "Top / end"},   {"F5 F6", "Page"},     {"F2 F4", "Mascot"},
                          {"F7", "Edit name"},      {"F8", "Song kind"},   {"F9", "Practice"},
                          {"ESC", "Main menu"}};
  // The first row's text line. Ten rows 23 apart put the last at 22 + 9 * 23 = 229, with its cap
  // ending at 233 in the 252 high board; an eleventh cap would end at 256, outside it.
  double y = board.y + 22;
  for (const Row& row : rows) {
    const Rect cap{board.x + 12, y - 9, 44, 13};
    art::RoundedRectPath(cr, cap, 2.5);
    auto key = art::LinearGradient(0, cap.y, 0, cap.Bottom(),
                                   {{0, Hex(0xe8dcc0)}, {1, Hex(0x9a8a6a)}});
    key.Use(cr);
    cairo_fill(cr);
    art::DrawLabel(cr, {fonts.Bold(), 7.5}, row.key, cap.CentreX(), y, Align::kCentre,
                   {.fill = Hex(0x201408)});
    art::DrawLabel(cr, {fonts.Regular(), 9}, row.what, board.x + 64, y + 0.5, Align::kLeft,
                   {.fill = Hex(0xd8c090)});
    y += 23;
  }
}

// A speaker cabinet (decoration).
void PaintSpeaker(cairo_t* cr, Rect r) {
  art::PanelStyle style;
  style.top = Hex(0x1e140c);
  style.bottom = Hex(0x0c0806);
  style.border = Hex(0x5a3a1a);
  style.radius = 5;
  art::DrawPanel(cr, r, style);
  const double cx = r.CentreX();
  // A cabinet clearly higher than wide gets two cones, others one. 81 x 164 is tall (164 > 113.4):
  // radius 27.5, centres 72 apart, so the cones do not touch. 114 x 96 gets a single cone of
  // radius 34.6.
  const bool tall = r.h > r.w * 1.4;
  const double rad = tall ? r.w * 0.34 : std::min(r.w, r.h) * 0.36;
  const std::vector<double> centres =
      tall ? std::vector<double>{r.y + r.h * 0.28, r.y + r.h * 0.72} : std::vector<double>{r.CentreY()};
  for (double cy : centres) {
    art::EllipsePath(cr, cx, cy, rad, rad);
    auto cone = art::RadialGradient(cx, cy, 0, cx, cy, rad,
                                    {{0, Hex(0x3a2e24)}, {0.3, Hex(0x0e0a08)}, {1, Hex(0x24180e)}});
    cone.Use(cr);
    cairo_fill(cr);
    art::EllipsePath(cr, cx, cy, rad, rad);
    scene::Stroke(cr, scene::kBrassDark, 1.5);
  }
}

// Paints the whole screen at rest, from back to front: each board must come before what lies on
// it. Buttons are unlit and the meter is empty, because the lit pictures are later painted over
// this scene in the same places.
void PaintSelectScene(cairo_t* cr, const art::FontFaces& fonts, const SelectColours& colours) {
  screen::PaintWall(cr);
  // Song info and part boards along the top.
  screen::PaintBoard(cr, fonts, {8, 8, 424, 110}, "");
  PaintLevel(cr, fonts, 0);
  screen::PaintBoard(cr, fonts, {436, 8, 196, 110}, "");
  cairo_rectangle(cr, kInstX - 1, kInstY - 1, 25, 30);
  scene::Fill(cr, Hex(0x0c0806));
  cairo_move_to(cr, 470, 36 + 0.5);
  cairo_line_to(cr, 626, 36 + 0.5);
  scene::Stroke(cr, scene::kBrassDark, 1);
  // Song kind buttons.
  screen::PaintBoard(cr, fonts, {6, 122, 85, 130}, "");
  // Words and boxes must agree with the lit versions in MakeSelectArt, or the lettering would jump
  // when a kind is chosen.
  PaintKindButton(cr, fonts, kKindButtons[0], "TAM", "SONGS", Lit::kOff);
  PaintKindButton(cr, fonts, kKindButtons[1], "BMS", "SCRIPTS", Lit::kOff);
  PaintSpeaker(cr, {8, 262, 81, 164});
  // The marquee.
  const Rect marquee{98, 126, 306, 66};
  art::RoundedRectPath(cr, marquee, 6);
  auto back = art::LinearGradient(0, marquee.y, 0, marquee.Bottom(),
                                  {{0, Hex(0x5a1a0c)}, {1, Hex(0x2a0806)}});
  back.Use(cr);
  cairo_fill_preserve(cr);
  scene::Stroke(cr, scene::kBrass, 2);
  art::LightPool(cr, marquee.CentreX(), marquee.CentreY(), 150, 34, scene::kAmber, 0.22);
  // Bulbs stand at x 106, 117 and so on up to 392, 27 in each of the two rows; the next, at 403,
  // would touch the right edge at 404.
  for (double x = marquee.x + 8; x < marquee.Right() - 4; x += 11) {
    for (double y : {marquee.y + 6, marquee.Bottom() - 6}) {
      art::EllipsePath(cr, x, y, 2.2, 2.2);
      scene::Fill(cr, Hex(0xffd890));
      art::LightPool(cr, x, y, 5, 5, scene::kAmber, 0.3);
    }
  }
  const art::Font title{fonts.Bold(), 24};
  // Strokes 12, 8 and 4 wide overlap at 15% each, so the glow builds up towards the letters: 15%
  // at its outer edge, 1 - 0.85^3 = about 39% close to the outlines.
  for (int i = 3; i >= 1; --i) {
    cairo_new_path(cr);
    art::TextPath(cr, title, "SELECT MUSIC", marquee.CentreX(), marquee.y + 43, Align::kCentre, 1);
    art::SetSource(cr, scene::kAmber, 0.15);
    cairo_set_line_width(cr, i * 4.0);
    cairo_stroke(cr);
  }
  cairo_new_path(cr);
  art::TextPath(cr, title, "SELECT MUSIC", marquee.CentreX(), marquee.y + 43, Align::kCentre, 1);
  // The gradient covers only the height of the letters, which stand on y + 43, so they get its
  // full range.
  auto gold = art::LinearGradient(0, marquee.y + 22, 0, marquee.y + 44,
                                  {{0, Hex(0xfffbe8)}, {0.5, Hex(0xffe08a)}, {1, Hex(0xf0a030)}});
  gold.Use(cr);
  cairo_fill_preserve(cr);
  scene::Stroke(cr, Hex(0x5a2a04), 1);
  // Key help and the player card.
  const Rect help{98, 204, 174, 252};
  screen::PaintBoard(cr, fonts, help, "KEYS");
  PaintKeyHelp(cr, fonts, help);
  const Rect card{278, 204, 126, 116};
  screen::PaintBoard(cr, fonts, card, "PLAYER");
  art::LightPool(cr, kMascotX + kMascotW / 2.0, kMascotY + 36, 48, 40, scene::kWarmLight, 0.12);
  // The slot spans x 310 to 368 and y 216 to 232, the same rectangle that SelectExact names;
  // change both together.
  screen::PaintRecess(cr, {kNameLeft - 2.0, 216, kNameRight - kNameLeft + 4.0, 16}, colours.field);
  // Podium under the mascot.
  art::EllipsePath(cr, kMascotX + kMascotW / 2.0, kMascotY + kMascotH - 2, 36, 5);
  scene::Fill(cr, Hex(0x3a2410));
  art::EllipsePath(cr, kMascotX + kMascotW / 2.0, kMascotY + kMascotH - 2, 36, 5);
  scene::Stroke(cr, scene::kBrass, 1);
  // The name plate, x 303 to 356, fits between the arrow boxes, which end at 302 and begin at 357.
  cairo_rectangle(cr, 303, 294, 53, 15);
  scene::Fill(cr, Hex(0x0c0806));
  cairo_rectangle(cr, 303.5, 294.5, 52, 14);
  scene::Stroke(cr, scene::kBrassDark, 1);
  PaintArrow(cr, kHover[0], false, Lit::kOff);
  PaintArrow(cr, kHover[1], true, Lit::kOff);
  PaintSpeaker(cr, {284, 330, 114, 96});
  // The list board: ranking column, list, scrollbar.
  screen::PaintBoard(cr, fonts, {408, 122, 226, 310}, "");
  // The strip spans x 414 to 435 and ends at y 426, level with the bottom of the list recess
  // beside it.
  cairo_rectangle(cr, kRankX - 3, kListTop - 3, kBarLeft - kRankX + 1, kListBottom - kListTop + 8);
  scene::Fill(cr, colours.strip);
  screen::PaintRecess(cr, {kBarLeft + 0.0, kListTop + 0.0, kBarRight - kBarLeft + 0.0,
                           kTrackBottom - kListTop - 1.0},
                      colours.list);
  screen::PaintRecess(cr, {kTrackLeft + 0.0, kTrackTop + 0.0, kTrackRight - kTrackLeft + 0.0,
                           kTrackBottom - kTrackTop + 0.0},
                      colours.track);
  // Start and main menu buttons.
  screen::PaintButton(cr, fonts, R(kHover[2]), "START", Lit::kOff);
  // Size 11 instead of the default 12; the lit picture must use the same size.
  screen::PaintButton(cr, fonts, R(kHover[3]), "MAIN MENU", Lit::kOff, 11);
}

// Right and bottom are exclusive, as in the layout.
bool Inside(int x, int y, int l, int t, int r, int b) { return x >= l && x < r && y >= t && y < b; }

// Areas the program draws over with flat colours or opaque pictures on any row.
bool SelectExact(int x, int y) {
  // One rectangle, x 414 to 623 and y 124 to 427, takes in strip, list and scrollbar with the gaps
  // between them. Dithering there would scatter other colours through the flat faces.
  return Inside(x, y, kRankX - 3, kListTop - 3, kTrackRight, kTrackBottom) ||
         Inside(x, y, kNameLeft - 2, 216, kNameRight + 2, 232);
}

// A small gold crown on the ranking column's colour.
void PaintRankingIcon(cairo_t* cr, Rgb strip) {
  // Fills the whole picture, since it is opaque and has no transparent colour to leave around the
  // crown.
  cairo_rectangle(cr, 0, 0, kRankW, kRankH);
  scene::Fill(cr, strip);
  scene::Polygon(cr, {{2, 11}, {2, 3.5}, {6, 7}, {9, 2}, {12, 7}, {16, 3.5}, {16, 11}});
  auto gold = art::LinearGradient(0, 2, 0, 11, {{0, Hex(0xfff0a0)}, {1, Hex(0xd09020)}});
  gold.Use(cr);
  cairo_fill_preserve(cr);
  scene::Stroke(cr, Hex(0x4a2a04), 1);
  art::EllipsePath(cr, 9, 8.5, 1.4, 1.4);
  scene::Fill(cr, Hex(0xe03040));
}

}  // namespace

// Paints the scene once and derives the button, meter and mode pictures from it. Two versions are
// kept: `base` in full colour for pictures that are quantised themselves, and `shown` as the
// background looks after quantising, for the icons laid over it. The first failure ends the work
// with false.
bool MakeSelectArt(ArtSet& set) {
  const art::FontFaces& fonts = set.Fonts();
  const art::IndexSet allowed = set.ArtIndexes();
  const SelectColours colours = MakeColours(set.Palette());

  art::Canvas scene(screen::kW, screen::kH);
  PaintSelectScene(scene.Cr(), fonts, colours);
  if (!scene.Ok()) return set.Fail("bgselect.bmp: " + scene.Error());
  const art::RgbaImage base = scene.ToImage();
  art::RgbaImage shown;
  if (!screen::AddBackground(set, "bgselect.bmp", base, SelectExact, &shown)) return false;

  // Hover highlights, cut from the scene with that button lit.
  for (int i = 0; i < 4; ++i) {
    const Box& b = kHover[i];
    // Each picture starts again from the untouched `base`, so no light from one button reaches the
    // next.
    const art::RgbaImage lit = screen::With(base, [&](cairo_t* cr) {
      if (i < 2) {
        art::LightPool(cr, b.x + b.w / 2.0, b.y + b.h / 2.0, 8, 8, scene::kAmber, 0.5);
        PaintArrow(cr, b, i == 1, Lit::kOn);
      } else {
        screen::PaintButton(cr, fonts, R(b), i == 2 ? "START" : "MAIN MENU", Lit::kOn,
                            i == 2 ? 12 : 11);
      }
    });
    // The options carry the screen position, so the dither pattern of the cut continues that of
    // the background around it.
    if (!screen::AddCut(set, "sel_btn_" + std::to_string(i) + ".bmp", lit, b.x, b.y, b.w, b.h,
                        screen::At(allowed, b.x, b.y)))
      return false;
  }
  // The chosen song kind's button, lit.
  for (int k = 0; k < 2; ++k) {
    const Box& b = kKindButtons[k];
    const art::RgbaImage lit = screen::With(base, [&](cairo_t* cr) {
      PaintKindButton(cr, fonts, b, k == 0 ? "TAM" : "BMS", k == 0 ? "SONGS" : "SCRIPTS",
                      Lit::kOn);
    });
    char name[32];
    std::snprintf(name, sizeof name, "MODECD%02d.bmp", k);
    if (!screen::AddCut(set, name, lit, b.x, b.y, b.w, b.h, screen::At(allowed, b.x, b.y)))
      return false;
  }
  // Level meters: Level01 (level 0) lights one segment, Level10 all ten.
  for (int n = 1; n <= 10; ++n) {
    // Starts at 1 because the empty meter is already part of the background.
    const art::RgbaImage lit = screen::With(base, [&](cairo_t* cr) { PaintLevel(cr, fonts, n); });
    char name[32];
    std::snprintf(name, sizeof name, "Level%02d.bmp", n);
    if (!screen::AddCut(set, name, lit, kLevelX, kLevelY, kLevelW, kLevelH,
                        screen::At(allowed, kLevelX, kLevelY)))
      return false;
  }
  // Part mode pictures (opaque, over the part board).
  const art::RgbaImage solo = screen::With(base, [&](cairo_t* cr) {
    PaintModeScreen(cr, fonts, {kInstModeX + 0.0, kInstModeY + 0.0, kInstModeW + 0.0,
                                kInstModeH + 0.0}, false);
  });
  if (!screen::AddCut(set, "select_instmode.bmp", solo, kInstModeX, kInstModeY, kInstModeW,
                      kInstModeH, screen::At(allowed, kInstModeX, kInstModeY)))
    return false;
  // This picture is two pixels wider on the left and right and one higher at top and bottom than
  // the solo one, so each needs its own position and size.
  const art::RgbaImage mix = screen::With(base, [&](cairo_t* cr) {
    PaintModeScreen(cr, fonts, {kSynthModeX + 0.0, kSynthModeY + 0.0, kSynthModeW + 0.0,
                                kSynthModeH + 0.0}, true);
  });
  if (!screen::AddCut(set, "select_synthmode.bmp", mix, kSynthModeX, kSynthModeY, kSynthModeW,
                      kSynthModeH, screen::At(allowed, kSynthModeX, kSynthModeY)))
    return false;
  // Script icons with transparent colour 239: the backdrop over the board, each icon over the
  // backdrop.
  art::Canvas backdrop(screen::kW, screen::kH);
  PaintIconBackdrop(backdrop.Cr());
  const art::RgbaImage backdrop_image = backdrop.ToImage();
  // Composed over `shown`, not `base`, so that soft edges blend with the colours the screen really
  // displays. `shown` is filled by AddBackground, which must therefore run first.
  if (!set.Add("BMX_ICONBG.bmp",
               art::ComposeOverCropped(shown, backdrop_image, kIconBgX, kIconBgY, kIconBgW,
                                       kIconBgH),
               screen::At(allowed, kIconBgX, kIconBgY, 239)))
    return false;
  const art::RgbaImage with_backdrop = screen::With(shown, [&](cairo_t* cr) {
    cairo_set_source_surface(cr, backdrop.Surface(), 0, 0);
    cairo_paint(cr);
  });
  for (int i = 0; i < 5; ++i) {
    const Box& b = kIcons[i];
    // A canvas of its own keeps the icon's painted pixels apart from the backdrop. The last icon
    // starts at x 443, one pixel left of the backdrop, so what it is composed over must include
    // the board too.
    art::Canvas icon(screen::kW, screen::kH);
    // Box heights 15, 20, 16, 18 and 18 give font sizes 8.5, 9.5, 8.5, 9.5 and 9.5.
    screen::PaintBadge(icon.Cr(), fonts, R(b), kIconLabels[i], Hex(kIconColours[i]), Lit::kOn,
                       b.h >= 18 ? 9.5 : 8.5);
    if (!icon.Ok()) return set.Fail("BMX_ICON: " + icon.Error());
    char name[32];
    std::snprintf(name, sizeof name, "BMX_ICON%02d.bmp", i);
    if (!set.Add(name, art::ComposeOverCropped(with_backdrop, icon.ToImage(), b.x, b.y, b.w, b.h),
                 screen::At(allowed, b.x, b.y, 239)))
      return false;
  }
  // Ranking mark (opaque, on the ranking column's flat colour) and the pointer.
  art::Canvas crown(kRankW, kRankH);
  PaintRankingIcon(crown.Cr(), colours.strip);
  // Set up without At and its dithering, so that the crown's ground can match the flat colour of
  // the column.
  art::QuantizeOptions exact;
  exact.allowed = allowed;
  if (!set.Add("RANKING_ICON.bmp", crown, exact)) return false;
  art::Canvas pointer(16, 24);
  PaintPointer(pointer.Cr());  // the main menu's arrow
  art::QuantizeOptions keyed;
  keyed.allowed = allowed;
  // The pointer's transparent index is 255, not the icons' 239; the code that draws it has to skip
  // this one.
  keyed.transparent_key = 255;
  return set.Add("select_cursor.bmp", pointer, keyed);
}

}  // namespace tam::tools::artgen
