// The seven keys at the front of the stage (released and pressed) and the five pictures of the
// light beam that rises from a pressed key.
#include <algorithm>
#include <cmath>
#include <string>

#include "art/compose.h"
#include "art/preview_png.h"
#include "art/shapes.h"
#include "art_set.h"
#include "game_art_kit.h"
#include "game_layout.h"
#include "game_scene.h"
#include "scene_kit.h"

namespace tam::tools::artgen {
namespace {

using art::Hex;
using art::Rgb;

constexpr uint8_t kKeyKey = 10;  // transparent colour of the key pictures
constexpr double kCapTop = 441, kCapBottom = 478;

// The keys fan out towards the player: the top of a cap sits over its lane, the bottom is
// spread a little wider from the middle lane, as a keyboard seen from above the pit.
struct KeyShape {
  double top_left, top_right, bottom_left, bottom_right;
};

KeyShape ShapeOf(int lane) {
  const double c = game::LaneCentre(lane), middle = game::LaneCentre(3);
  const double cb = middle + (c - middle) * 1.15;
  return {c - 12, c + 12, cb - 14, cb + 14};
}

int KeyWidth(int lane) {
  const KeyShape s = ShapeOf(lane);
  const double right = std::max(s.top_right, s.bottom_right) + 2;
  return static_cast<int>(std::ceil(right)) - game::kKeys[static_cast<size_t>(lane)].x;
}

void CapPath(cairo_t* cr, const KeyShape& s, double top, double bottom) {
  const double t = (bottom - kCapTop) / (kCapBottom - kCapTop);
  const double bl = s.top_left + (s.bottom_left - s.top_left) * t;
  const double br = s.top_right + (s.bottom_right - s.top_right) * t;
  const double r = 3;
  cairo_new_sub_path(cr);
  cairo_move_to(cr, s.top_left + r, top);
  cairo_line_to(cr, s.top_right - r, top);
  cairo_curve_to(cr, s.top_right, top, s.top_right, top, s.top_right + 0.3, top + r);
  cairo_line_to(cr, br, bottom - r);
  cairo_curve_to(cr, br, bottom, br, bottom, br - r, bottom);
  cairo_line_to(cr, bl + r, bottom);
  cairo_curve_to(cr, bl, bottom, bl, bottom, bl, bottom - r);
  cairo_line_to(cr, s.top_left - 0.3, top + r);
  cairo_curve_to(cr, s.top_left, top, s.top_left, top, s.top_left + r, top);
  cairo_close_path(cr);
}

// One key, ivory on the even lanes and ebony on the odd ones, like the white and black keys of
// a keyboard; pressed, it sits two pixels lower and glows from within.
void PaintKey(cairo_t* cr, int lane, bool pressed) {
  const KeyShape s = ShapeOf(lane);
  const bool ivory = lane % 2 == 0;
  const double drop = pressed ? 2 : 0;
  const double top = kCapTop + drop, lip = kCapBottom - (pressed ? 3 : 5);
  // Shadow on the bed, then the front lip, then the face.
  CapPath(cr, s, top + 1, kCapBottom + 1);
  scene::Fill(cr, Hex(0x000000), 0.6);
  CapPath(cr, s, top, kCapBottom);
  scene::Fill(cr, ivory ? Hex(0x8a7454) : Hex(0x0c0806));
  const Rgb face_top =
      ivory ? (pressed ? Hex(0xfff4c0) : Hex(0xf4ead2)) : (pressed ? Hex(0x6a3410) : Hex(0x2a221e));
  const Rgb face_bottom =
      ivory ? (pressed ? Hex(0xffc860) : Hex(0xc8b894)) : (pressed ? Hex(0xc86018) : Hex(0x0e0a08));
  CapPath(cr, s, top, lip);
  auto face = art::LinearGradient(0, top, 0, lip, {{0, face_top}, {1, face_bottom}});
  face.Use(cr);
  cairo_fill(cr);
  // A soft sheen down the middle of the face.
  CapPath(cr, s, top + 1, lip - 1);
  const double mid = (s.top_left + s.top_right) / 2;
  auto sheen = art::LinearGradient(mid - 12, 0, mid + 12, 0,
                                   {{0, Hex(0xffffff), 0.0},
                                    {0.45, Hex(0xffffff), ivory ? 0.25 : 0.08},
                                    {1, Hex(0xffffff), 0.0}});
  sheen.Use(cr);
  cairo_fill(cr);
  if (pressed) {
    cairo_save(cr);
    CapPath(cr, s, top, lip);
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    art::LightPool(cr, mid, top + 4, 20, 14, scene::kAmber, 0.55);
    cairo_restore(cr);
  }
  // Brass rim and the bright top edge.
  CapPath(cr, s, top, kCapBottom);
  scene::Stroke(cr, pressed ? scene::kBrassLight : scene::kBrass, 1.1);
  cairo_move_to(cr, s.top_left + 2, top + 0.7);
  cairo_line_to(cr, s.top_right - 2, top + 0.7);
  scene::Stroke(cr, pressed ? Hex(0xffffff) : scene::kBrassLight, 1, pressed ? 0.9 : 0.6);
}

// Light of the beam picture `k` at (x, y) of the picture: beam 0 is the full beam of a held
// key; 1..3 fade it after the release; 4 is the faint start of a press. The top rows rise
// softly from nothing (while a key goes down the program shows only those rows), the body
// grows brighter towards the key. `core` is the share of the white-hot middle.
struct BeamLight {
  double light;
  double core;
};

BeamLight LightAt(int k, int x, int y) {
  static constexpr double kStrength[game::kBeamCount] = {1.0, 0.72, 0.5, 0.32, 0.24};
  const double head = std::min(1.0, y / 12.0);
  const double t = y / double(game::kBeamH - 1);
  const double body = 0.14 + 0.86 * std::pow(t, 2.0);
  const double across = (x + 0.5) / game::kBeamW * 2 - 1;  // -1..1
  const double profile = 0.45 + 0.55 * std::cos(across * M_PI / 2);
  const double light = kStrength[k] * head * head * (3 - 2 * head) * body * profile;
  return {light, std::exp(-(across * across) / 0.12) * t};
}

bool MakeBeams(ArtSet& set, const art::IndexSet& stable) {
  const game::FieldColours field = game::MakeFieldColours(set.Palette());
  const Rgb light = Hex(0xc88a40), hot = Hex(0x706850);
  for (int k = 0; k < game::kBeamCount; ++k) {
    art::RgbaImage image(game::kBeamW, game::kBeamH);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const Rgb floor = (x == 0 || x == image.width - 1) ? field.lane_edge : field.lane;
        const BeamLight l = LightAt(k, x, y);
        auto c = [&](double f, double add, double white) {
          const double v = f + add * l.light + white * l.light * l.core;
          return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
        };
        image.At(x, y) = {c(floor.r, light.r, hot.r), c(floor.g, light.g, hot.g),
                          c(floor.b, light.b, hot.b), 255};
      }
    }
    // Where the light is next to nothing the beam is exactly the lane, so it has no edge.
    auto bitmap = game::QuantizeByRegion(
        image, set.Palette().colours,
        {game::Exact(stable), game::Dithered(stable, game::kBeamX0, game::kBeamTop)},
        [&](int x, int y) -> size_t { return LightAt(k, x, y).light < 0.03 ? 0 : 1; });
    if (!bitmap) return set.Fail("BAR" + std::to_string(k) + ".bmp: cannot quantise");
    set.AddBitmap("BAR" + std::to_string(k) + ".bmp", std::move(*bitmap));
  }
  return true;
}

}  // namespace

bool MakeGameKeysArt(ArtSet& set) {
  const Picture* background = set.Find("bggame.bmp");
  if (!background) return set.Fail("Key_n0.bmp: the game background is not made yet");
  const art::RgbaImage shown = art::BitmapToImage(background->bitmap);
  const art::IndexSet stable = game::StableIndexes(set);
  for (int lane = 0; lane < game::kLaneCount; ++lane) {
    const auto& at = game::kKeys[static_cast<size_t>(lane)];
    for (bool pressed : {false, true}) {
      art::Canvas layer(640, 480);
      PaintKey(layer.Cr(), lane, pressed);
      const std::string name =
          std::string(pressed ? "Key_o" : "Key_n") + std::to_string(lane) + ".bmp";
      if (!layer.Ok()) return set.Fail(name + ": " + layer.Error());
      art::QuantizeOptions options = game::Dithered(stable, at.x, at.y);
      options.transparent_key = kKeyKey;
      options.alpha_threshold = 24;
      if (!set.Add(name,
                   art::ComposeOverCropped(shown, layer.ToImage(), at.x, at.y, KeyWidth(lane),
                                           game::kKeyH),
                   options))
        return false;
    }
  }
  return MakeBeams(set, stable);
}

}  // namespace tam::tools::artgen
