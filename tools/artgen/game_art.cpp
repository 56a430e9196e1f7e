// The background of the game screen and the pictures drawn over it in fixed places: the mode
// plates, the EQ lamps, the gauge and its half step, and the balloon.
#include <functional>
#include <string>

#include "art/compose.h"
#include "art/preview_png.h"
#include "art_set.h"
#include "character_palettes.h"
#include "game_art_kit.h"
#include "game_layout.h"
#include "game_scene.h"

namespace tam::tools::artgen {
namespace {

using game::Lighting;

constexpr int kScreenW = 640, kScreenH = 480;

bool Inside(int x, int y, int left, int top, int right, int bottom) {
  return x >= left && x < right && y >= top && y < bottom;
}

// Areas of the background that opaque pictures must meet exactly: the lanes (the key beams)
// and the gauge recesses (the gauge and its half step).
bool ExactArea(int x, int y) {
  if (Inside(x, y, game::kFieldLeft - 2, 20, game::kFieldRight + 2, game::kJudgeY)) return true;
  for (int gy : game::kGaugeY) {
    if (Inside(x, y, game::kGaugeX - 2, gy - 1, game::kGaugeX + game::kGaugeW + 2,
               gy + game::kGaugeH + 1))
      return true;
  }
  return false;
}

// A picture cut from `image` at (x, y, w, h), quantised like the background around it.
bool AddCut(ArtSet& set, const std::string& name, const art::RgbaImage& image, int x, int y, int w,
            int h, const art::QuantizeOptions& options) {
  return set.Add(name, art::Crop(image, x, y, w, h), options);
}

// The background with one more thing painted over it, as full colour.
art::RgbaImage SceneWith(const art::RgbaImage& base, const std::function<void(cairo_t*)>& paint) {
  art::Canvas canvas = art::CanvasFromImage(base);
  paint(canvas.Cr());
  return canvas.ToImage();
}

bool MakePlates(ArtSet& set, const art::RgbaImage& base, const art::IndexSet& stable) {
  const art::FontFaces& fonts = set.Fonts();
  struct PlatePicture {
    std::string name;
    int y;
    std::function<void(cairo_t*)> paint;
  };
  std::vector<PlatePicture> plates;
  for (int s = 0; s < 3; ++s) {
    plates.push_back({"Fun_aa" + std::to_string(s) + ".bmp", game::kAccompY,
                      [&, s](cairo_t* cr) { game::PaintAccompanimentPlate(cr, fonts, s); }});
  }
  for (int s = 0; s < 2; ++s) {
    plates.push_back({"Fun_ab" + std::to_string(s) + ".bmp", game::kHiddenY,
                      [&, s](cairo_t* cr) { game::PaintHiddenPlate(cr, fonts, s); }});
  }
  for (int v = 0; v < 3; ++v) {
    plates.push_back({"Fun_ac" + std::to_string(v) + ".bmp", game::kPanelY,
                      [&, v](cairo_t* cr) { game::PaintHelpPlate(cr, fonts, v); }});
  }
  plates.push_back(
      {"Fun_ad0.bmp", game::kSpeedY, [&](cairo_t* cr) { game::PaintSpeedPlate(cr, fonts); }});
  for (const auto& plate : plates) {
    const art::RgbaImage image = SceneWith(base, plate.paint);
    if (!AddCut(set, plate.name, image, 0, plate.y, game::kPlateW, game::kPlateH,
                game::Dithered(stable, 0, plate.y)))
      return false;
  }
  return true;
}

}  // namespace

bool MakeGameArt(ArtSet& set) {
  const art::FontFaces& fonts = set.Fonts();
  const art::IndexSet stable = game::StableIndexes(set);
  art::IndexSet curtain = ThemeIndexes(set.Palette());
  curtain.set(0);
  const game::FieldColours field = game::MakeFieldColours(set.Palette());

  art::Canvas scene(kScreenW, kScreenH);
  game::PaintGameScene(scene.Cr(), fonts, field);
  if (!scene.Ok()) return set.Fail("bggame.bmp: " + scene.Error());
  const art::RgbaImage base = scene.ToImage();
  const art::RgbaImage background =
      SceneWith(base, [&](cairo_t* cr) { game::PaintDefaultPlates(cr, fonts); });

  art::Canvas mask(kScreenW, kScreenH);
  game::PaintCurtainMask(mask.Cr());
  const art::RgbaImage curtain_mask = mask.ToImage();

  // Curtains in the curtain ramp (each character tints it), exact areas without dither, the
  // rest dithered in the colours every palette shares.
  auto bg = game::QuantizeByRegion(
      background, set.Palette().colours,
      {game::Dithered(stable, 0, 0), game::Exact(stable), game::Dithered(curtain, 0, 0)},
      [&](int x, int y) -> size_t {
        if (curtain_mask.At(x, y).a >= 128) return 2;
        return ExactArea(x, y) ? 1 : 0;
      });
  if (!bg) return set.Fail("bggame.bmp: cannot quantise");
  set.AddBitmap("bggame.bmp", *bg);
  // What the screen shows, so pictures drawn over it are composed over the very same colours.
  const art::RgbaImage shown = art::BitmapToImage(*bg);

  if (!MakePlates(set, base, stable)) return false;

  for (int i = 0; i < 8; ++i) {
    const auto& at = game::kEq[static_cast<size_t>(i)];
    const int size = game::kEqSize[static_cast<size_t>(i)];
    const art::RgbaImage lit =
        SceneWith(background, [&](cairo_t* cr) { game::PaintEqLamp(cr, i, Lighting::kOn); });
    if (!AddCut(set, "Eq_level" + std::to_string(i) + ".bmp", lit, at.x, at.y, size, size,
                game::Dithered(stable, at.x, at.y)))
      return false;
  }

  // A practice play's board over the EQ meter, and the pause sign over the field (opaque, cut
  // from the screen as it shows them).
  const art::RgbaImage practice = SceneWith(background, [&](cairo_t* cr) { game::PaintPracticeBoard(cr, fonts); });
  if (!AddCut(set, "Practice.bmp", practice, game::kPracticeX, game::kPracticeY, game::kPracticeW, game::kPracticeH,
              game::Dithered(stable, game::kPracticeX, game::kPracticeY)))
    return false;
  const art::RgbaImage paused = SceneWith(shown, [&](cairo_t* cr) { game::PaintPauseSign(cr, fonts); });
  if (!AddCut(set, "Pause.bmp", paused, game::kPauseX, game::kPauseY, game::kPauseW, game::kPauseH,
              game::Dithered(stable, game::kPauseX, game::kPauseY)))
    return false;

  // The gauge: every segment lit, cut from the first gauge row (the rows are alike).
  const int gauge_y = game::kGaugeY[0];
  const art::RgbaImage gauge = SceneWith(
      background, [&](cairo_t* cr) { game::PaintGaugeSegments(cr, gauge_y, Lighting::kOn); });
  if (!AddCut(set, "game_graph.bmp", gauge, game::kGaugeX, gauge_y, game::kGaugeW, game::kGaugeH,
              game::Exact(stable)))
    return false;
  // The half step: the left half of a lit segment shows through, the rest is the unlit track
  // exactly as the background has it.
  platform::Bitmap half(game::kHalfStepW, game::kGaugeH, 236);
  for (int y = 0; y < half.height; ++y) {
    for (int x = half.width / 2; x < half.width; ++x) {
      half.Row(y)[x] = bg->At(game::kGaugeX + x, gauge_y + y);
    }
  }
  set.AddBitmap("game_graph2.bmp", std::move(half));

  // The balloon, composed over the wall it is drawn on.
  art::Canvas balloon(kScreenW, kScreenH);
  game::PaintBalloon(balloon.Cr());
  if (!balloon.Ok()) return set.Fail("balloon.bmp: " + balloon.Error());
  art::QuantizeOptions keyed = game::Dithered(stable, game::kBalloonX, game::kBalloonY);
  keyed.transparent_key = 236;
  keyed.alpha_threshold = 8;
  return set.Add("balloon.bmp",
                 art::ComposeOverCropped(shown, balloon.ToImage(), game::kBalloonX, game::kBalloonY,
                                         game::kBalloonW, game::kBalloonH),
                 keyed);
}

}  // namespace tam::tools::artgen
