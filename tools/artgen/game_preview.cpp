// Composed views of the game screen as the program draws it (one per character palette), and
// contact sheets of the mascot frames and the instrument pictures, to look at the art.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "preview_draw.h"
#include "game_preview.h"
#include "art/canvas.h"
#include "art/colour.h"
#include "art/preview_png.h"
#include "art/text.h"
#include "art_set.h"
#include "character_palettes.h"
#include "game_layout.h"
#include "mascot_cast.h"

namespace tam::tools::artgen {
namespace {

using platform::Bitmap;
namespace fs = std::filesystem;

// The note colours by lane code (centre, inner edge, outer edge) and the judgement fades.
constexpr std::array<std::array<uint8_t, 3>, 16> kNoteColours = {{{139, 215, 89},
                                                                  {134, 9, 5},
                                                                  {95, 94, 89},
                                                                  {104, 107, 128},
                                                                  {73, 71, 69},
                                                                  {159, 173, 205},
                                                                  {57, 67, 70},
                                                                  {122, 123, 128},
                                                                  {49, 45, 42},
                                                                  {188, 222, 221},
                                                                  {36, 26, 31},
                                                                  {163, 164, 169},
                                                                  {33, 34, 35},
                                                                  {228, 229, 230},
                                                                  {21, 22, 233},
                                                                  {225, 230, 220}}};
constexpr std::array<uint8_t, 10> kHitFade = {201, 201, 201, 199, 198, 197, 207, 180, 180, 180};
constexpr std::array<uint8_t, 10> kGoodFade = {49, 47, 48, 46, 45, 42, 38, 35, 41, 43};

// The three opaque colour sprites the program draws for a lane code.
Bitmap NoteSprite(int code, int height) {
  const auto& c = kNoteColours[static_cast<size_t>(code)];
  Bitmap b(game::kNoteW, height, c[2]);
  FillRect(b, 1, 0, 23, height, c[1], {0, 0, 24, height});
  FillRect(b, 2, 0, 22, height, c[0], {0, 0, 24, height});
  return b;
}

Bitmap LevelBar(int code) {
  Bitmap b(game::kBarW, game::kBarH, 255);
  FillRect(b, 1, 1, 16, game::kBarH, kNoteColours[static_cast<size_t>(code)][0],
           {0, 0, game::kBarW, game::kBarH});
  return b;
}

// A square outline drawn inwards with a square pen, like the hit rings.
void Ring(Bitmap& dst, int cx, int cy, int h, int pen, uint8_t colour) {
  for (int p = 0; p < pen; ++p) {
    for (int x = cx - h; x <= cx + h; ++x) {
      for (int y : {cy - h + p, cy + h - p}) {
        if (x >= 0 && y >= 0 && x < 640 && y < 480) dst.Row(y)[x] = colour;
      }
    }
    for (int y = cy - h; y <= cy + h; ++y) {
      for (int x : {cx - h + p, cx + h - p}) {
        if (x >= 0 && y >= 0 && x < 640 && y < 480) dst.Row(y)[x] = colour;
      }
    }
  }
}

}  // namespace

// One frame of play for `character`: keys held and released, notes and hold notes in every
// lane, gauges, lamps, level bars, the mascot, a judgement and a hit ring. Texts are added
// afterwards (the program draws them with its own fonts).
Bitmap ComposeGameScreen(const ArtSet& set, int character, int mascot_frame) {
  static const Bitmap kNothing;  // a missing picture draws nothing
  auto pic = [&](const std::string& name) -> const Bitmap& {
    const Picture* p = set.Find(name);
    return p ? p->bitmap : kNothing;
  };
  Bitmap screen = pic("bggame.bmp");
  Blit(screen, pic("balloon.bmp"), game::kBalloonX, game::kBalloonY, 236,
       {0, 0, game::kBalloonX + game::kBalloonW, game::kBalloonY + game::kBalloonH});
  Blit(screen, pic("Fun_aa1.bmp"), 0, game::kAccompY, std::nullopt);
  Blit(screen, pic("Fun_ab1.bmp"), 0, game::kHiddenY, std::nullopt);
  Blit(screen, pic("Fun_ac0.bmp"), 0, game::kPanelY, std::nullopt);
  Blit(screen, pic("Fun_ad0.bmp"), 0, game::kSpeedY, std::nullopt);

  const Clip field{0, game::kClipTop, 640, game::kClipBottom};
  // Keys in the program's order; lanes 1 and 4 held, lane 5 just released, lane 2 going down.
  for (int lane : {0, 6, 1, 5, 2, 4, 3}) {
    const auto& at = game::kKeys[static_cast<size_t>(lane)];
    const bool held = lane == 1 || lane == 4 || lane == 2;
    Blit(screen, pic((held ? "Key_o" : "Key_n") + std::to_string(lane) + ".bmp"), at.x, at.y, 10);
    const int bx = game::BeamX(lane);
    if (lane == 1 || lane == 4) Blit(screen, pic("BAR0.bmp"), bx, game::kBeamTop, std::nullopt);
    if (lane == 2) Blit(screen, pic("BAR3.bmp"), bx, 428 - 20, std::nullopt, field);
    if (lane == 5) Blit(screen, pic("BAR1.bmp"), bx, game::kBeamTop + 24, std::nullopt, field);
  }
  // Notes: every lane a few plain notes and one hold note, in the colours of several parts.
  for (int lane = 0; lane < game::kLaneCount; ++lane) {
    const int x = game::LaneX(lane);
    const int code = (lane * 5 + character) % 16;
    for (int d : {40 + lane * 13, 150 + lane * 7, 330 - lane * 9}) {
      Blit(screen, NoteSprite(code, game::kNoteH), x, 430 - d, std::nullopt, field);
    }
    const int head = 215 + lane * 11, end = std::min(400, head + 60 + lane * 6);
    Blit(screen, NoteSprite((code + 3) % 16, game::kHoldH), x, game::kJudgeY - end, std::nullopt,
         {0, game::kClipTop, 640, game::kJudgeY - head});
    Blit(screen, NoteSprite((code + 3) % 16, game::kNoteH), x, 430 - head, std::nullopt, field);
  }
  // A hold note reaching the line in lane 3, a plain note sinking through it in lane 6.
  Blit(screen, NoteSprite(7, game::kHoldH), game::LaneX(3), game::kJudgeY - 70, std::nullopt,
       {0, game::kClipTop, 640, game::kJudgeY});
  Blit(screen, NoteSprite(2, game::kNoteH), game::LaneX(6), game::kJudgeY - 3, std::nullopt,
       {0, game::kClipTop, 640, game::kJudgeY});

  // Gauges: progress p = 9 (half step), tempo 120 (p = 10), volume 100 (p = 22).
  for (int g = 0; g < 3; ++g) {
    const int p = g == 0 ? 9 : (g == 1 ? 10 : 22);
    const int edge = 500 + 10 * ((p + 1) / 2);
    const int y = game::kGaugeY[static_cast<size_t>(g)];
    Blit(screen, pic("game_graph.bmp"), game::kGaugeX, y, std::nullopt, {0, 0, edge, 480});
    if (p % 2) Blit(screen, pic("game_graph2.bmp"), edge - 9, y, 236);
  }
  // The mascot, the judgement's hit ring, the current instrument, EQ lamps, level bars.
  char frame_name[32];
  std::snprintf(frame_name, sizeof frame_name, "C%02d%02d.bmp", character, mascot_frame);
  Blit(screen, pic(frame_name), game::kMascotX, game::kMascotY, mascot::kKey);
  Ring(screen, 234 + 27 * 3, game::kRingY, 100 / 8, 10 - 100 / 64, kGoodFade[100 / 64]);
  Blit(screen, pic("Inst" + std::to_string(character % 14) + ".bmp"), game::kCurrentInstrument.x,
       game::kCurrentInstrument.y, 236);
  for (int i = 0; i < 6; ++i) {
    Blit(screen, pic("Eq_level" + std::to_string(i) + ".bmp"), game::kEq[static_cast<size_t>(i)].x,
         game::kEq[static_cast<size_t>(i)].y, std::nullopt);
  }
  const int parts = 9;  // part slots 0..8 shown (a song of ten parts with the mix part)
  for (int k = 0; k < parts; ++k) {
    const int x = game::kPartSlotX[static_cast<size_t>(k)];
    const int height = ((k * 37 + 20) % 127) * 4 / 5;
    Blit(screen, LevelBar(k), x + 1, game::kBarBottom - height, std::nullopt,
         {0, 0, 640, game::kBarBottom});
  }
  for (int k = 0; k < parts; ++k) {
    Blit(screen, pic("Inst" + std::to_string((k * 3) % 14) + ".bmp"),
         game::kPartSlotX[static_cast<size_t>(k)], game::kInstRowY, 236);
  }
  screen.palette = CharacterPalette(set.Palette(), character);
  return screen;
}

// Stand-ins for the texts the program draws with its bitmap fonts, in their palette colours.
void DrawTexts(art::Canvas& canvas, const ArtSet& set, const platform::Palette& palette,
               int character) {
  cairo_t* cr = canvas.Cr();
  auto colour = [&](int index) { return art::FromPalette(palette, index); };
  auto text = [&](const std::string& s, double x, double top, double size, int index,
                  bool bold = true) {
    const art::Font font{bold ? set.Fonts().Bold() : set.Fonts().Regular(), size};
    art::DrawLabel(cr, font, s, x, top + size * 0.8, art::Align::kCentre, {.fill = colour(index)});
  };
  // Baked into the background at Enter: the title, the character's and the player's names.
  const art::Font title{set.Fonts().Bold(), 17};
  art::DrawLabel(cr, title, "Moonlight Parade", game::kTitleLeft + 1, game::kTitleTop + 18,
                 art::Align::kLeft, {.fill = colour(0)});
  art::DrawLabel(cr, title, "Moonlight Parade", game::kTitleLeft, game::kTitleTop + 17,
                 art::Align::kLeft, {.fill = colour(255)});
  text(mascot::Cast()[static_cast<size_t>(character)].name, game::kCharacterName.x,
       game::kCharacterName.y, 8, 18);
  text("PLAYER1", game::kPlayerName.x, game::kPlayerName.y, 8, 47);
  text("3", game::kSpeedDigit.x, game::kSpeedDigit.y, 9, 58);
  text("Tempo 120", game::kTextX, game::kTextY[0], 14, 18);
  text("4 Acoustic Piano", game::kTextX, game::kTextY[1], 14, kNoteColours[3][0]);
  text("1:23 / 3:45", game::kTextX, game::kTextY[2], 14, 18);
  text("42", game::kCombo.x + 1, game::kCombo.y + 1, 30, 207);
  text("42", game::kCombo.x, game::kCombo.y, 30, kHitFade[1]);
  text("Perfect", game::kJudgement.x + 1, game::kJudgement.y + 1, 30, 207);
  text("Perfect", game::kJudgement.x, game::kJudgement.y, 30, kHitFade[1]);
  const art::Font bonus{set.Fonts().Bold(), 14};
  art::DrawLabel(cr, bonus, "+6", 234 + 27 * 3, 433, art::Align::kCentre, {.fill = colour(18)});
}

namespace {

bool WriteCanvas(const art::Canvas& canvas, const std::string& path) {
  return cairo_surface_write_to_png(canvas.Surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// Pictures side by side at a scale, over a mid-dark backdrop so the keyed edges show.
bool WriteSheet(const std::vector<const Bitmap*>& row_major, int columns, int scale,
                const platform::Palette& palette, std::optional<uint8_t> key,
                const std::string& path) {
  if (row_major.empty()) return false;
  const int w = row_major.front()->width, h = row_major.front()->height;
  const int rows = (static_cast<int>(row_major.size()) + columns - 1) / columns;
  art::Canvas sheet(columns * (w + 2) * scale, rows * (h + 2) * scale);
  cairo_set_source_rgb(sheet.Cr(), 0.16, 0.12, 0.1);
  cairo_paint(sheet.Cr());
  for (size_t i = 0; i < row_major.size(); ++i) {
    Bitmap b = *row_major[i];
    b.palette = palette;
    art::RgbaImage image = art::BitmapToImage(b);
    if (key) {
      for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
          if (b.At(x, y) == *key) image.At(x, y).a = 0;
        }
      }
    }
    art::Canvas one = art::CanvasFromImage(image);
    cairo_t* cr = sheet.Cr();
    cairo_save(cr);
    cairo_translate(cr, (static_cast<int>(i) % columns) * (w + 2) * scale + scale,
                    (static_cast<int>(i) / columns) * (h + 2) * scale + scale);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, one.Surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  return WriteCanvas(sheet, path);
}

// A part of a canvas enlarged with square pixels, to judge small details.
bool WriteZoom(const art::Canvas& source, int x, int y, int w, int h, int scale,
               const std::string& path) {
  art::Canvas zoom(w * scale, h * scale);
  cairo_t* cr = zoom.Cr();
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, source.Surface(), -x, -y);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  return WriteCanvas(zoom, path);
}

}  // namespace

bool WriteGamePreviews(const ArtSet& set, const std::string& dir) {
  if (!set.Find("bggame.bmp")) return false;
  for (int c = 0; c < kCharacterCount; ++c) {
    const Bitmap screen = ComposeGameScreen(set, c, (c * 3) % mascot::kFrames);
    art::Canvas canvas = art::CanvasFromImage(art::BitmapToImage(screen));
    DrawTexts(canvas, set, screen.palette, c);
    if (!WriteCanvas(canvas,
                     (fs::path(dir) / ("game_screen_" + std::to_string(c) + ".png")).string()))
      return false;
    if (c == 0) {
      const struct {
        const char* name;
        int x, y, w, h;
      } zooms[] = {{"game_zoom_left.png", 0, 0, 220, 480},
                   {"game_zoom_right.png", 420, 0, 220, 480},
                   {"game_zoom_keys.png", 190, 380, 250, 100}};
      for (const auto& z : zooms) {
        if (!WriteZoom(canvas, z.x, z.y, z.w, z.h, z.h == 480 ? 2 : 3,
                       (fs::path(dir) / z.name).string()))
          return false;
      }
    }
  }
  std::vector<const Bitmap*> frames;
  for (int c = 0; c < mascot::kCharacters; ++c) {
    for (int f = 0; f < mascot::kFrames; ++f) {
      char name[32];
      std::snprintf(name, sizeof name, "C%02d%02d.bmp", c, f);
      const Picture* p = set.Find(name);
      if (!p) return false;
      frames.push_back(&p->bitmap);
    }
  }
  if (!WriteSheet(frames, mascot::kFrames, 2, set.Palette().colours, mascot::kKey,
                  (fs::path(dir) / "game_mascots.png").string()))
    return false;
  // One frame of each mood (idle, Hit, Good, Fault) per mascot, larger.
  std::vector<const Bitmap*> moods;
  for (int c = 0; c < mascot::kCharacters; ++c) {
    for (int f : {0, 5, 8, 10})
      moods.push_back(frames[static_cast<size_t>(c * mascot::kFrames + f)]);
  }
  if (!WriteSheet(moods, 8, 3, set.Palette().colours, mascot::kKey,
                  (fs::path(dir) / "game_mascot_moods.png").string()))
    return false;
  std::vector<const Bitmap*> icons;
  for (int k = 0; k < 14; ++k) {
    const Picture* p = set.Find("Inst" + std::to_string(k) + ".bmp");
    if (!p) return false;
    icons.push_back(&p->bitmap);
  }
  return WriteSheet(icons, 7, 4, set.Palette().colours, 236,
                    (fs::path(dir) / "game_instruments.png").string());
}

}  // namespace tam::tools::artgen
