// The default skin of the skin play screen, written as plain files into the program's skin
// folder: the taller note field of the theatre stage between drawn curtains, a light beam for
// each lane, and the note and hold pictures in the game screen's sixteen note colours.
#include <algorithm>
#include <cmath>
#include <string>

#include "art/compose.h"
#include "art_set.h"
#include "game_art_kit.h"
#include "game_layout.h"
#include "game_scene.h"
#include "play/stages/game_colors.h"
#include "scene_kit.h"

namespace tam::tools::artgen {
namespace {

constexpr int kScreenW = 640, kScreenH = 480;
// The skin field: notes fall from the top of the screen to y 438; a held key's beam reaches
// from y 141 down to the line.
constexpr int kSkinLine = 438;
constexpr int kSkinBeamTop = 141, kSkinBeamH = kSkinLine - kSkinBeamTop;
constexpr int kSkinHoldH = kSkinLine + 2;  // a hold body as tall as the whole field
// The plain pictures take the colours of lane code 13 (pale ivory), which every lane can use.
constexpr size_t kPlainCode = 13;

// A note or hold picture filled as the game screen draws its notes: rim, edge, middle.
platform::Bitmap NotePicture(const NoteColour& c, int height) {
  platform::Bitmap picture(game::kNoteW, height, c.c2);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = picture.Row(y);
    std::fill(row + 1, row + 23, c.c1);
    std::fill(row + 2, row + 22, c.c0);
  }
  return picture;
}

// Curtains drawn open in both wings, tied back half way down.
void PaintCurtain(cairo_t* cr, double x0, double x1, bool left) {
  const double w = x1 - x0;
  // The cloth behind the folds, so that no wall shows between them.
  cairo_rectangle(cr, x0, 0, w, 480);
  scene::Fill(cr, scene::kWineDark);
  const int folds = std::max(3, static_cast<int>(w / 22));
  for (int i = 0; i < folds; ++i) {
    const double fx = x0 + w * i / folds, fw = w / folds;
    auto fold = art::LinearGradient(fx, 0, fx + fw, 0,
                                    {{0, scene::kWineDark}, {0.45, scene::kWineLight}, {0.7, scene::kWine},
                                     {1, scene::kWineDark}});
    fold.Use(cr);
    // Each fold narrows towards the tie-back at y 300 and flares again below it.
    const double pull = left ? -1 : 1;
    const double squeeze = 0.35 * (left ? (folds - i) : (i + 1)) / folds;
    cairo_move_to(cr, fx, 0);
    cairo_line_to(cr, fx + fw, 0);
    cairo_curve_to(cr, fx + fw, 150, fx + fw + pull * w * squeeze, 260, fx + fw + pull * w * squeeze, 300);
    cairo_curve_to(cr, fx + fw + pull * w * squeeze, 340, fx + fw, 420, fx + fw, 480);
    cairo_line_to(cr, fx, 480);
    cairo_curve_to(cr, fx, 420, fx + pull * w * squeeze, 340, fx + pull * w * squeeze, 300);
    cairo_curve_to(cr, fx + pull * w * squeeze, 260, fx, 150, fx, 0);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  // The tie-back: a brass cord across the gathered folds.
  cairo_move_to(cr, x0, 296);
  cairo_curve_to(cr, x0 + w * 0.3, 306, x0 + w * 0.7, 306, x1, 296);
  scene::Stroke(cr, scene::kBrass, 4);
  cairo_move_to(cr, x0, 295);
  cairo_curve_to(cr, x0 + w * 0.3, 305, x0 + w * 0.7, 305, x1, 295);
  scene::Stroke(cr, scene::kBrassLight, 1, 0.7);
}

// The skin screen draws no keys: the background shows them at rest on the key bed, one ivory
// cap with a brass rim under each lane.
void PaintKeyCaps(cairo_t* cr) {
  for (int lane = 0; lane < game::kLaneCount; ++lane) {
    const double cx = game::LaneCentre(lane), top = kSkinLine + 6;
    const double half_top = 10, half_bottom = 13;
    scene::Polygon(cr, {{cx - half_top, top}, {cx + half_top, top}, {cx + half_bottom * 0.9, 476}, {cx - half_bottom * 0.9, 476}});
    auto ivory = art::LinearGradient(0, top, 0, 476, {{0, scene::Hex(0xf4e8c8)}, {0.6, scene::Hex(0xc8b488)}, {1, scene::Hex(0x6a5430)}});
    ivory.Use(cr);
    cairo_fill_preserve(cr);
    scene::Stroke(cr, scene::kBrass, 1.2);
    cairo_move_to(cr, cx - half_top + 2, top + 1.5);
    cairo_line_to(cr, cx + half_top - 2, top + 1.5);
    scene::Stroke(cr, scene::Hex(0xffffff), 1, 0.7);
  }
}

bool MakeSkinBackground(ArtSet& set) {
  const game::FieldColours field = game::MakeFieldColours(set.Palette());
  art::Canvas scene(kScreenW, kScreenH);
  cairo_t* cr = scene.Cr();
  game::PaintWall(cr);
  PaintCurtain(cr, 0, game::kFieldLeft - 18, true);
  PaintCurtain(cr, game::kFieldRight + 18, kScreenW, false);
  game::PaintSkinField(cr, field);
  PaintKeyCaps(cr);
  if (!scene.Ok()) return set.Fail("skin bggame.bmp: " + scene.Error());
  const art::IndexSet allowed = set.ArtIndexes();
  auto bitmap = game::QuantizeByRegion(
      scene.ToImage(), set.Palette().colours, {game::Dithered(allowed, 0, 0), game::Exact(allowed)},
      [](int x, int y) -> size_t {
        // The lanes must meet the beams pixel for pixel: no dither there.
        return (x >= game::kFieldLeft - 2 && x < game::kFieldRight + 2 && y < kSkinLine) ? 1 : 0;
      });
  if (!bitmap) return set.Fail("skin bggame.bmp: cannot quantise");
  set.AddBitmap("bggame.bmp", std::move(*bitmap));
  return true;
}

// The beam of lane `lane`: amber light rising from the line, brightest at the bottom and in the
// middle of the lane, over the lane floor.
bool MakeSkinBeams(ArtSet& set) {
  const game::FieldColours field = game::MakeFieldColours(set.Palette());
  const art::IndexSet allowed = set.ArtIndexes();
  for (int lane = 0; lane < game::kLaneCount; ++lane) {
    // The middle lane glows gold, its neighbours amber, the outer ones a warmer orange.
    const int from_middle = std::abs(lane - 3);
    const art::Rgb light = from_middle == 0 ? scene::Hex(0xd8b050)
                           : from_middle == 3 ? scene::Hex(0xd07030)
                                              : scene::Hex(0xc88a40);
    art::RgbaImage image(game::kBeamW, kSkinBeamH);
    auto light_at = [&](int x, int y) {
      const double head = std::min(1.0, y / 16.0);
      const double t = y / double(kSkinBeamH - 1);
      const double across = (x + 0.5) / game::kBeamW * 2 - 1;
      return head * head * (3 - 2 * head) * (0.12 + 0.88 * t * t) * (0.45 + 0.55 * std::cos(across * M_PI / 2));
    };
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const art::Rgb floor = (x == 0 || x == image.width - 1) ? field.lane_edge : field.lane;
        const double l = light_at(x, y);
        auto c = [&](double f, double add) {
          return static_cast<uint8_t>(std::lround(std::clamp(f + add * l, 0.0, 1.0) * 255));
        };
        image.At(x, y) = {c(floor.r, light.r), c(floor.g, light.g), c(floor.b, light.b), 255};
      }
    }
    const std::string name = "bar" + std::to_string(lane) + ".bmp";
    auto bitmap = game::QuantizeByRegion(
        image, set.Palette().colours,
        {game::Exact(allowed), game::Dithered(allowed, game::BeamX(lane), kSkinBeamTop)},
        [&](int x, int y) -> size_t { return light_at(x, y) < 0.03 ? 0 : 1; });
    if (!bitmap) return set.Fail("skin " + name + ": cannot quantise");
    set.AddBitmap(name, std::move(*bitmap));
  }
  return true;
}

}  // namespace

bool MakeSkinArt(ArtSet& set) {
  // note.bmp comes first: the program takes the screen palette from it.
  set.AddBitmap("note.bmp", NotePicture(kNoteColours[kPlainCode], game::kNoteH));
  set.AddBitmap("lnote.bmp", NotePicture(kNoteColours[kPlainCode], kSkinHoldH));
  for (size_t code = 0; code < kNoteColours.size(); ++code) {
    char name[32];
    std::snprintf(name, sizeof name, "note%02zu.bmp", code);
    set.AddBitmap(name, NotePicture(kNoteColours[code], game::kNoteH));
    std::snprintf(name, sizeof name, "lnote%02zu.bmp", code);
    set.AddBitmap(name, NotePicture(kNoteColours[code], kSkinHoldH));
  }
  return MakeSkinBackground(set) && MakeSkinBeams(set);
}

}  // namespace tam::tools::artgen
