#include <cmath>
#include <string>

#include "art/random.h"
#include "art/shapes.h"
#include "game_layout.h"
#include "game_scene.h"
#include "scene_kit.h"

namespace tam::tools::artgen::game {
namespace {

using art::Rect;
using art::SetSource;
using scene::Fill;
using scene::Hex;
using scene::Stroke;

// The stage opening: pillars left and right of the field, valance above, key bed below.
constexpr double kPillarL0 = kFieldLeft - 16, kPillarL1 = kFieldLeft - 2,
                 kPillarR0 = kFieldRight + 2, kPillarR1 = kFieldRight + 16;
constexpr double kValanceBottom = 34;  // scallop bottoms; notes appear at y 35
constexpr double kBedTop = 439;

art::Rgb Named(const art::PaletteSource& palette, const char* name, art::Rgb fallback) {
  const auto index = palette.Find(name);
  return index ? art::FromPalette(palette.colours, *index) : fallback;
}

// The field's valance: one scallop per lane between the pillars' capitals.
void FieldValancePath(cairo_t* cr) {
  const double left = kPillarL0 - 2, right = kPillarR1 + 2;
  cairo_move_to(cr, left, 0);
  cairo_line_to(cr, right, 0);
  cairo_line_to(cr, right, kValanceBottom - 10);
  // Scallops centred on the lanes, the outer ones reaching over the pillars.
  double x = right;
  const double lane_right = kFieldRight + 1;
  cairo_curve_to(cr, x - 4, kValanceBottom - 4, lane_right + 2, kValanceBottom - 6, lane_right,
                 kValanceBottom - 10);
  for (int lane = kLaneCount - 1; lane >= 0; --lane) {
    const double r = BeamX(lane) + kBeamW + 1, l = BeamX(lane) - 1;
    cairo_curve_to(cr, r - 6, kValanceBottom + 1, l + 6, kValanceBottom + 1, l,
                   kValanceBottom - 10);
  }
  x = left;
  cairo_curve_to(cr, kFieldLeft - 3, kValanceBottom - 6, x + 4, kValanceBottom - 4, x,
                 kValanceBottom - 10);
  cairo_close_path(cr);
}

// The narrow pelmet along the top of both wings.
void WingValancePath(cairo_t* cr) {
  for (const auto& [x0, x1] : {std::pair{0.0, kPillarL0 - 2}, std::pair{kPillarR1 + 2, 640.0}}) {
    cairo_move_to(cr, x0, 0);
    cairo_line_to(cr, x1, 0);
    cairo_line_to(cr, x1, 6);
    const int n = static_cast<int>(std::round((x1 - x0) / 24));
    const double w = (x1 - x0) / n;
    for (int i = n; i > 0; --i) {
      const double r = x0 + w * i;
      cairo_curve_to(cr, r - 4, 11.5, r - w + 4, 11.5, r - w, 6);
    }
    cairo_close_path(cr);
  }
}

void PaintValances(cairo_t* cr) {
  // Body: the curtain colour with soft folds; the fringe and rod in brass.
  WingValancePath(cr);
  FieldValancePath(cr);
  auto body = art::LinearGradient(0, 0, 0, kValanceBottom,
                                  {{0, scene::kWineDark}, {0.6, scene::kWine}, {1, Hex(0x4a0a14)}});
  body.Use(cr);
  cairo_fill(cr);
  cairo_save(cr);
  WingValancePath(cr);
  FieldValancePath(cr);
  cairo_clip(cr);
  for (int lane = 0; lane < kLaneCount; ++lane) {
    const double cx = LaneCentre(lane);
    auto fold = art::LinearGradient(
        cx - 13, 0, cx + 13, 0,
        {{0, scene::kWineDark, 0.5}, {0.45, scene::kWineLight, 0.35}, {1, scene::kWineDark, 0.5}});
    fold.Use(cr);
    cairo_rectangle(cr, cx - 13.5, 6, 27, kValanceBottom);
    cairo_fill(cr);
  }
  cairo_restore(cr);
  // Gold fringe along the scallops and a brass rod on top.
  FieldValancePath(cr);
  Stroke(cr, scene::kBrass, 1.5);
  WingValancePath(cr);
  Stroke(cr, scene::kBrass, 1.0, 0.8);
  for (int lane = 0; lane < kLaneCount; ++lane) {
    const double l = BeamX(lane) - 1;
    for (double t = 0.12; t < 0.95; t += 0.125) {
      const double fx = l + 28 * t;
      const double fy = kValanceBottom - 10 + 10.5 * std::sin(M_PI * t) * 0.95;
      cairo_move_to(cr, fx, fy);
      cairo_line_to(cr, fx, std::min(fy + 3, kValanceBottom));
    }
  }
  Stroke(cr, scene::kBrassLight, 1, 0.75);
  cairo_rectangle(cr, 0, 0, 640, 4);
  auto rod = art::LinearGradient(
      0, 0, 0, 4, {{0, scene::kBrassLight}, {0.5, scene::kBrass}, {1, scene::kBrassDark}});
  rod.Use(cr);
  cairo_fill(cr);
}

// A carved wooden pillar with fluting, a brass capital and a brass base.
void PaintPillar(cairo_t* cr, double x0, double x1, uint32_t seed) {
  const Rect r{x0, 20, x1 - x0, kBedTop - 20};
  auto wood = art::LinearGradient(
      x0, 0, x1, 0,
      {{0, scene::kWoodDark}, {0.3, scene::kWood}, {0.55, Hex(0x8a5428)}, {1, Hex(0x1a0c06)}});
  wood.Use(cr);
  cairo_rectangle(cr, r.x, r.y, r.w, r.h);
  cairo_fill(cr);
  scene::WoodGrain(cr, r, scene::Grain::kVertical, seed, 0.25);
  for (double fx = x0 + 5; fx < x1 - 3; fx += 4) {
    cairo_move_to(cr, fx + 0.5, 52);
    cairo_line_to(cr, fx + 0.5, kBedTop - 22);
    Stroke(cr, Hex(0x000000), 1, 0.45);
    cairo_move_to(cr, fx + 1.5, 52);
    cairo_line_to(cr, fx + 1.5, kBedTop - 22);
    Stroke(cr, scene::kWoodLight, 1, 0.18);
  }
  // Capital under the valance and base on the key bed.
  for (const auto& [y, h] : {std::pair{34.0, 14.0}, std::pair{kBedTop - 20, 18.0}}) {
    const Rect cap{x0 - 1, y, x1 - x0 + 2, h};
    art::DrawPlate(cr, cap, {.radius = 2, .screws = false});
    cairo_move_to(cr, cap.x, cap.y + h / 2 + 0.5);
    cairo_line_to(cr, cap.Right(), cap.y + h / 2 + 0.5);
    Stroke(cr, scene::kBrassDark, 1, 0.8);
  }
}

// The judgement line: a glowing brass rail with a faint light above it in every lane.
void PaintJudgementLine(cairo_t* cr) {
  const double left = kFieldLeft - 2, right = kFieldRight + 2;
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  for (int lane = 0; lane < kLaneCount; ++lane) {
    auto glow = art::LinearGradient(0, kClipBottom, 0, kJudgeY,
                                    {{0, scene::kAmber, 0.0}, {1, scene::kAmber, 0.22}});
    glow.Use(cr);
    cairo_rectangle(cr, BeamX(lane), kClipBottom, kBeamW, kJudgeY - kClipBottom);
    cairo_fill(cr);
  }
  cairo_restore(cr);
  auto rail = art::LinearGradient(0, kJudgeY, 0, kJudgeY + 3,
                                  {{0, Hex(0xfff0b8)}, {0.5, Hex(0xffb040)}, {1, Hex(0x7a4a10)}});
  rail.Use(cr);
  cairo_rectangle(cr, left, kJudgeY, right - left, 3);
  cairo_fill(cr);
  // Small notches under each lane centre, where the hit rings open.
  for (int lane = 0; lane < kLaneCount; ++lane) {
    const double cx = LaneCentre(lane);
    scene::Polygon(cr, {{cx - 3, kJudgeY + 3}, {cx + 3, kJudgeY + 3}, {cx, kJudgeY + 0.5}});
    Fill(cr, Hex(0x3a2208));
  }
}

// The desk the keys sit on, across the front of the stage.
void PaintKeyBed(cairo_t* cr) {
  const Rect bed{kPillarL0 - 6, kBedTop, kPillarR1 - kPillarL0 + 12, 480 - kBedTop};
  art::FillVertical(cr, bed, Hex(0x2a160a), Hex(0x0c0604));
  scene::WoodGrain(cr, bed, scene::Grain::kHorizontal, 71, 0.2);
  // The keys' wells: a darker fan under each key.
  for (int lane = 0; lane < kLaneCount; ++lane) {
    const double c = LaneCentre(lane), cb = 315 + (c - 315) * 1.15;
    scene::Polygon(
        cr, {{c - 14, kBedTop + 1}, {c + 14, kBedTop + 1}, {cb + 16.5, 480}, {cb - 16.5, 480}});
    Fill(cr, Hex(0x000000), 0.55);
  }
  cairo_move_to(cr, bed.x, kBedTop + 0.5);
  cairo_line_to(cr, bed.Right(), kBedTop + 0.5);
  Stroke(cr, Hex(0x000000), 1, 0.9);
}

}  // namespace

FieldColours MakeFieldColours(const art::PaletteSource& palette) {
  return {Named(palette, "wood_00", Hex(0x0a0604)), Named(palette, "wood_02", Hex(0x180d06)),
          Named(palette, "black", Hex(0x000000)), Named(palette, "brass_01", Hex(0x2e1f07))};
}

void PaintLaneColumn(cairo_t* cr, double x, double top, double bottom, const FieldColours& field) {
  SetSource(cr, field.lane_edge);
  cairo_rectangle(cr, x, top, kBeamW, bottom - top);
  cairo_fill(cr);
  SetSource(cr, field.lane);
  cairo_rectangle(cr, x + 1, top, kBeamW - 2, bottom - top);
  cairo_fill(cr);
}

void PaintField(cairo_t* cr, const FieldColours& field) {
  // The floor: grooves first, then the lanes over them.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  SetSource(cr, field.groove);
  cairo_rectangle(cr, kFieldLeft - 2, 20, kFieldRight - kFieldLeft + 4, kBedTop - 20);
  cairo_fill(cr);
  for (int lane = 0; lane <= kLaneCount; ++lane) {
    SetSource(cr, field.groove_light);
    cairo_rectangle(cr, BeamX(lane) - 1, 20, 1, kBedTop - 20);
    cairo_fill(cr);
  }
  for (int lane = 0; lane < kLaneCount; ++lane)
    PaintLaneColumn(cr, BeamX(lane), 20, kJudgeY, field);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  PaintJudgementLine(cr);
  PaintPillar(cr, kPillarL0, kPillarL1, 41);
  PaintPillar(cr, kPillarR0, kPillarR1, 42);
  PaintKeyBed(cr);
  PaintValances(cr);
}

void PaintSkinField(cairo_t* cr, const FieldColours& field) {
  // The skin field reaches the top of the screen: grooves and lanes from y 0 to the line, the
  // pillars, the judgement rail and the key bed as on the game screen, a brass rod on top.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  SetSource(cr, field.groove);
  cairo_rectangle(cr, kFieldLeft - 2, 0, kFieldRight - kFieldLeft + 4, kBedTop);
  cairo_fill(cr);
  for (int lane = 0; lane <= kLaneCount; ++lane) {
    SetSource(cr, field.groove_light);
    cairo_rectangle(cr, BeamX(lane) - 1, 0, 1, kBedTop);
    cairo_fill(cr);
  }
  for (int lane = 0; lane < kLaneCount; ++lane) PaintLaneColumn(cr, BeamX(lane), 0, kJudgeY, field);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  PaintJudgementLine(cr);
  PaintPillar(cr, kPillarL0, kPillarL1, 41);
  PaintPillar(cr, kPillarR0, kPillarR1, 42);
  PaintKeyBed(cr);
  cairo_rectangle(cr, kPillarL0 - 4, 0, kPillarR1 - kPillarL0 + 8, 4);
  auto rod = art::LinearGradient(
      0, 0, 0, 4, {{0, scene::kBrassLight}, {0.5, scene::kBrass}, {1, scene::kBrassDark}});
  rod.Use(cr);
  cairo_fill(cr);
}

void PaintCurtainMask(cairo_t* cr) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  WingValancePath(cr);
  FieldValancePath(cr);
  cairo_fill(cr);
  // The rod and the fringe are brass, not curtain.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_rectangle(cr, 0, 0, 640, 4);
  cairo_fill(cr);
  FieldValancePath(cr);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  WingValancePath(cr);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

}  // namespace tam::tools::artgen::game
