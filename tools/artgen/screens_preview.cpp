// Composed views of the select, loading and result screens as the program draws them, with
// stand-in texts in the screens' colours (the program uses its own fonts), to judge the art.
#include <array>
#include <cstdio>
#include <initializer_list>
#include <filesystem>
#include <optional>
#include <string>

#include "preview_draw.h"
#include "art/canvas.h"
#include "art/preview_png.h"
#include "art/text.h"
#include "art_set.h"
#include "post_layout.h"
#include "select_layout.h"

namespace tam::tools::artgen {
namespace {

using art::Align;
using platform::Bitmap;
namespace fs = std::filesystem;

// Puts text on a finished indexed screen. The constructor turns the bitmap into a full-colour
// canvas, so the Blit and FillRect calls must come before it; changes to the bitmap afterwards
// don't reach the saved picture. It keeps a reference to the set for fonts and palette, so the set
// must outlive it.
struct Writer {
  const ArtSet& set;
  art::Canvas canvas;
  explicit Writer(const ArtSet& s, const Bitmap& screen)
      : set(s), canvas(art::CanvasFromImage(art::BitmapToImage(screen))) {}
  // Text with its top at y (Align: left at x, centred on x, or right at x).
  void Text(const std::string& text, double x, double y, int colour, double size = 9,
            Align align = Align::kLeft, bool bold = false) {
    const art::Font font{bold ? set.Fonts().Bold() : set.Fonts().Regular(), size};
    // DrawLabel wants a baseline while `y` is the top of the text, so 0.8 of the size is added:
    // size 9 at 129 gives a baseline of 136.2.
    art::DrawLabel(canvas.Cr(), font, text, x, y + size * 0.8, align,
                   {.fill = art::FromPalette(set.Palette().colours, colour)});
  }
  bool Save(const std::string& path) {
    return cairo_surface_write_to_png(canvas.Surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
  }
};

// The picture must already be in the set under exactly this name, since the result of Find is used
// without a check.
const Bitmap& Pic(const ArtSet& set, const std::string& name) { return set.Find(name)->bitmap; }

// The select screen: kind 0 with a folder list and a song (solo or mix part), or kind 1.
bool SelectView(const ArtSet& set, const std::string& path, int kind, bool mix, int hover) {
  using namespace select;
  Bitmap s = Pic(set, "bgselect.bmp");
  Blit(s, Pic(set, "C0000.bmp"), kMascotX, kMascotY, 236);
  // A negative `hover` leaves all the buttons unlit.
  if (hover >= 0)
    Blit(s, Pic(set, "sel_btn_" + std::to_string(hover) + ".bmp"), kHover[hover].x,
         kHover[hover].y, std::nullopt);
  Blit(s, Pic(set, kind == 0 ? "MODECD00.bmp" : "MODECD01.bmp"), kKindButtons[kind].x,
       kKindButtons[kind].y, std::nullopt);
  // The list: cursor 3, top 0, 30 entries; a thumb for 30 entries.
  const int n = 30, cursor = 3, top = 0;
  // The bar is 14 pixels high, the same as the step between the text rows written below.
  FillRect(s, kBarLeft, kLineTop + kLineH * (cursor - top), kBarRight,
       kLineTop + 14 + kLineH * (cursor - top), 13);
  // Integer steps throughout: 2688 / 31 = 86, then 86 * 298 / 128 = 200 pixels of thumb. With 20
  // entries or fewer `b` reaches 128 and the thumb gets no height, so nothing is drawn.
  const int b = 2688 / (n + 1), thumb = b >= 128 ? 0 : b * 298 / 128;
  // The position is first rounded down to 128ths and then scaled to the 298 pixel track, so the
  // order of the divisions matters. Here `top` is 0 and the thumb starts at 128; a `top` of 10
  // would give 41, then 95, and so 223.
  const int thumb_top = 128 + (top * 128 / (n + 1)) * 298 / 128;
  FillRect(s, 616, thumb_top, 623, thumb_top + thumb, 13);
  if (kind == 0) {
    Blit(s, Pic(set, "RANKING_ICON.bmp"), kRankX, kLineTop + kLineH * 3, std::nullopt);
    Blit(s, Pic(set, "RANKING_ICON.bmp"), kRankX, kLineTop + kLineH * 6, std::nullopt);
    Blit(s, Pic(set, "Level07.bmp"), kLevelX, kLevelY, std::nullopt);
    if (mix) {
      Blit(s, Pic(set, "select_synthmode.bmp"), kSynthModeX, kSynthModeY, std::nullopt);
    } else {
      Blit(s, Pic(set, "Inst3.bmp"), kInstX, kInstY, 236);
      Blit(s, Pic(set, "Inst3.bmp"), kCardInstX, kCardInstY, 236);
      Blit(s, Pic(set, "select_instmode.bmp"), kInstModeX, kInstModeY, std::nullopt);
    }
  } else {
    Blit(s, Pic(set, "Level04.bmp"), kLevelX, kLevelY, std::nullopt);
    Blit(s, Pic(set, "BMX_ICONBG.bmp"), kIconBgX, kIconBgY, 239);
    Blit(s, Pic(set, "BMX_ICON01.bmp"), kIcons[1].x, kIcons[1].y, 239);
    Blit(s, Pic(set, "BMX_ICON03.bmp"), kIcons[3].x, kIcons[3].y, 239);
  }
  // The pointer is the last picture put into the bitmap, but the text is written later and would
  // lie over it.
  Blit(s, Pic(set, "select_cursor.bmp"), 470, 300, 255);
  Writer w(set, s);
  w.Text("[..]", 442, 129, 214);
  // Row 0 is the way up, written above, so the loop starts at 1: rows 1 to 4 are folders and the
  // rest songs.
  for (int j = 1; j < kLines; ++j) {
    const std::string line = j <= 4 ? "[Folder " + std::to_string(j) + "]"
                                    : "Song number " + std::to_string(j) + " title";
    w.Text(line, 442, 129 + 14 * j, 214);
  }
  w.Text("Leo", kMascotNameX, kMascotNameY - 5, 18, 9, Align::kCentre);
  w.Text("PLAYER", kNameCentreX, kNameCentreY - 4.5, 47, 8, Align::kCentre);
  if (kind == 0) {
    if (!mix) {
      w.Text("3/7", 614, 23, 18, 9, Align::kRight);
      w.Text("Trumpet", 466, 23, 95, 9);
    }
    w.Text("LEFT/RIGHT : Mode Change", 533, 100, 139, 9, Align::kCentre);
    w.Text("Pop", 25, 21, 18, 18, Align::kLeft, true);
    w.Text("The Sunny Keys Band", 25, 50, 18);
    w.Text("Length 03:12", 25, 74, 18);
    w.Text("Leader AAA", 25, 86, 18);
    w.Text("Made by Tambala, Sequencer Tambala", 25, 98, 134);
  } else {
    w.Text("Techno", 25, 17, 18);
    w.Text("Neon Runway", 25, 30, 18, 32, Align::kLeft, true);
    w.Text("Artist : Tambala", 25, 73, 18);
    w.Text("Leader : AAA", 25, 93, 18);
  }
  return w.Save(path);
}

bool LoadingView(const ArtSet& set, const std::string& path) {
  // Each string is written twice, first in colour 0 and then in colour 255 one or two pixels up
  // and to the left. The first copy shows as a shadow, so the order within a pair matters.
  Writer w(set, Pic(set, "bgpre.bmp"));
  w.Text("Game N'Anime", 12, 7, 0, 18, Align::kLeft, true);
  w.Text("Game N'Anime", 10, 5, 255, 18, Align::kLeft, true);
  w.Text("Moonlight Parade", 320, 190, 0, 40, Align::kCentre, true);
  w.Text("Moonlight Parade", 318, 189, 255, 40, Align::kCentre, true);
  w.Text("Load Complete. Press Any Key", 626, 458, 0, 16, Align::kRight);
  w.Text("Load Complete. Press Any Key", 625, 457, 255, 16, Align::kRight);
  return w.Save(path);
}

// The result screen with the player at place `rank` (50: unplaced), buttons when `ranking`.
bool ResultView(const ArtSet& set, const std::string& path, int rank, bool ranking, int cursor) {
  using namespace post;
  Bitmap s = Pic(set, "bgpost.bmp");
  if (ranking) {
    Blit(s, Pic(set, "post_record_button.bmp"), 537, 318, std::nullopt);
    Blit(s, Pic(set, "post_send_button.bmp"), 536, 357, std::nullopt);
  }
  // Buttons 0 and 1 are lit only when the ranking buttons are shown; 2 and up can be lit on either
  // form of the screen.
  if (cursor >= 2 || ranking)
    Blit(s, Pic(set, "post_btn" + std::to_string(cursor) + ".bmp"), kButtons[cursor].left,
         kButtons[cursor].top, std::nullopt);
  // Offset of the nine rows under first place. It stays 0 up to rank 5, then follows the player so
  // that they sit in the fifth of those rows, and stops at 40 for the end of the table. Rank 7
  // gives 2, so the rows hold places 4 to 12.
  const int f = rank <= 5 ? 0 : rank <= 44 ? rank - 5 : 40;
  struct Row {
    int y, place, score, colour;
  };
  std::vector<Row> rows;
  const int max = 100000;
  auto table = [&](int i) { return 98000 - i * 1700; };
  // The player scores 800 above the table entry they push down: at rank 7 that is 86100 + 800 =
  // 86900. This agrees with the 86% in the caption below, as 98800 does with 98% and 2000 with
  // 02%.
  const int player = rank == 50 ? 2000 : table(rank) + 800;
  if (rank != 0) rows.push_back({120, 1, table(0), 201});
  // `rank` counts from 0 and the shown place from 1. The height matches the slot the loop below
  // leaves free: rank 7 with `f` 2 gives 130 + 90 = 220, and so does 148 + 18 * 4 for `u` 5.
  if (rank < 50) rows.push_back({rank == 0 ? 120 : 130 + 18 * (rank - f), rank + 1, player, 32});
  // Becomes 1 once the player's row has been passed, so that later rows take the table entry one
  // higher. At rank 7, place 9 shows table(7), just below the player. When the player is first it
  // starts at 1, and place 2 gets table(0).
  int skip = rank == 0 ? 1 : 0;
  for (int u = 1; u <= 9; ++u) {
    if (f + u == rank) {
      skip = 1;
      continue;
    }
    rows.push_back({148 + 18 * (u - 1), f + u + 1, table(f + u - skip), 201});
  }
  for (const Row& r : rows) {
    Blit(s, Pic(set, "post_score_bar.bmp"), 252, r.y - 3, std::nullopt);
    // The score in ten-thousandths of the maximum: 86900 gives 8690, and the bar then ends at 252
    // + 170 = 422, exclusive. The bar starts at 254, so 2000 points still leave one pixel, from
    // 254 to 255.
    const int p = static_cast<int>(static_cast<long>(r.score) * 10000 / max);
    FillRect(s, 254, r.y + 1, 252 + 196 * p / 10000, r.y + 7, static_cast<uint8_t>(r.colour));
  }
  Blit(s, Pic(set, "Post_cursor.bmp"), 580, 445, 255);
  Writer w(set, s);
  // A second pass over the same rows, because text can only be added after the bars are in the
  // bitmap that Writer converts.
  for (const Row& r : rows) {
    const int p = static_cast<int>(static_cast<long>(r.score) * 10000 / max);
    w.Text(std::to_string(r.place), 125, r.y, r.colour, 8, Align::kCentre);
    // Colour 32 doubles as the mark of the player's row, so giving it to another row would change
    // that row's name too.
    w.Text(r.colour == 32 ? "PLAYER" : "AAA", 170, r.y, r.colour, 8, Align::kCentre);
    w.Text(std::to_string(r.score), 218, r.y, r.colour, 8, Align::kCentre);
    char pct[16];
    std::snprintf(pct, sizeof pct, "%02d %%", p / 100);
    w.Text(pct, 475, r.y, r.colour, 8, Align::kCentre);
  }
  const char* labels[] = {"Hit", "Good", "Fault", "Miss", "Clean Hit", "Bonus"};
  const int ys[] = {170, 185, 200, 215, 230, 255};
  for (int i = 0; i < 6; ++i) {
    const int c = i == 4 ? 23 : 201;
    w.Text(labels[i], 523, ys[i] - 9, c, 8);
    w.Text(std::to_string(100 - i * 13), 630, ys[i] - 9, c, 8, Align::kRight);
  }
  w.Text("Moonlight Parade", 35, 25, 201, 18, Align::kLeft, true);
  // Ranks other than 0 and 50 share one fixed caption, which fits the single such rank passed
  // below, 7.
  w.Text(rank == 0 ? "You Got 1st! 98%" : rank == 50 ? "More Practice! 02%" : "You Got 8th 86%",
         300, 340, 201, 26, Align::kCentre, true);
  w.Text(rank == 0 ? "You are a Best Ranker!" : "You Need 900 Points to Get 7th Rank", 300, 375,
         201, 8, Align::kCentre);
  w.Text("Score/Album", 0, 469, 201, 8);
  return w.Save(path);
}

// The areas the screens react to or draw into, outlined over their backgrounds (inclusive
// ranges on the select screen, exclusive rectangles on the result screen).
bool HitRects(const ArtSet& set, const std::string& path, const char* background,
              std::initializer_list<std::array<int, 4>> rects) {
  art::Canvas canvas = art::CanvasFromImage(art::BitmapToImage(Pic(set, background)));
  cairo_t* cr = canvas.Cr();
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgb(cr, 0.25, 1, 0.25);
  for (const auto& r : rects) {
    // The half pixel puts the one pixel line on pixel centres, and the size is cut by 1 to keep it
    // inside the exclusive right and bottom: 438 to 612 colours columns 438 and 611.
    cairo_rectangle(cr, r[0] + 0.5, r[1] + 0.5, r[2] - r[0] - 1, r[3] - r[1] - 1);
    cairo_stroke(cr);
  }
  return cairo_surface_write_to_png(canvas.Surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

// Writes the views one after another and stops at the first that can't be saved, leaving the
// earlier files in place. The set must already hold the pictures of the select, loading and result
// screens. Nothing here creates `dir`, so it has to exist.
bool WriteScreenPreviews(const ArtSet& set, const std::string& dir) {
  auto p = [&](const char* name) { return (fs::path(dir) / name).string(); };
  return SelectView(set, p("select_song_solo.png"), 0, false, 2) &&
         SelectView(set, p("select_song_mix.png"), 0, true, 1) &&
         SelectView(set, p("select_script.png"), 1, false, 3) &&
         LoadingView(set, p("loading_screen.png")) &&
         ResultView(set, p("result_first.png"), 0, true, 0) &&
         ResultView(set, p("result_place_7.png"), 7, true, 3) &&
         ResultView(set, p("result_unplaced.png"), 50, false, 2) &&
         HitRects(set, p("select_hit_rects.png"), "bgselect.bmp",
                  {{438, 127, 612, 422}, {616, 128, 623, 427}, {290, 295, 302, 308},
                   {357, 295, 369, 308}, {437, 436, 526, 464}, {537, 436, 626, 464},
                   {312, 220, 366, 228}, {13, 128, 84, 181}, {13, 191, 84, 244},
                   {291, 232, 367, 292}}) &&
         HitRects(set, p("result_hit_rects.png"), "bgpost.bmp",
                  {{537, 318, 630, 351}, {536, 357, 630, 389}, {537, 397, 626, 424},
                   {537, 436, 626, 462}, {252, 117, 452, 130}, {252, 289, 452, 302}});
}

}  // namespace tam::tools::artgen
