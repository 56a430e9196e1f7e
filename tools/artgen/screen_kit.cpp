/*
 * Paints the shared furniture of the screens with cairo and turns finished images into indexed
 * pictures in an ArtSet. The painters draw straight onto the caller's context, so whatever is
 * painted later covers what is there. A screen is painted once as a base image, With repaints a
 * detail on top of it, and AddCut crops that detail out, with At supplying the options for its
 * place on the screen. AddBackground handles the full picture and can hand back its quantised look
 * for later blending.
 */
#include "screen_kit.h"

#include "art/compose.h"
#include "art/preview_png.h"
#include "art/text.h"
#include "game_art_kit.h"
#include "scene_kit.h"

namespace tam::tools::artgen::screen {

using art::Hex;
using art::Rect;
using art::Rgb;
using scene::Fill;
using scene::Stroke;

void PaintWall(cairo_t* cr) {
  art::FillVertical(cr, {0, 0, kW, kH}, Hex(0x0a0604), Hex(0x1a0e08));
  // Panels start every 60 pixels and are 54 wide, which leaves a dark gap of 6. The last starts at
  // 604 + 3 = 607 and runs past the right edge.
  for (double x = 4; x < kW; x += 60) {
    const Rect panel{x + 3, 6, 54, kH - 12.0};
    auto face = art::LinearGradient(0, panel.y, 0, panel.Bottom(),
                                    {{0, Hex(0x120a06)}, {1, Hex(0x22130a)}});
    face.Use(cr);
    cairo_rectangle(cr, panel.x, panel.y, panel.w, panel.h);
    cairo_fill(cr);
    cairo_rectangle(cr, panel.x + 0.5, panel.y + 0.5, panel.w - 1, panel.h - 1);
    Stroke(cr, Hex(0x3a2214), 1, 0.5);
  }
  scene::WoodGrain(cr, {0, 6, kW, kH - 12.0}, scene::Grain::kVertical, 29, 0.1);
  art::LightPool(cr, 160, 260, 260, 220, Hex(0x3a1c0a), 0.35);
  art::LightPool(cr, 500, 240, 220, 220, Hex(0x3a1c0a), 0.3);
}

void PaintBoard(cairo_t* cr, const art::FontFaces& fonts, Rect r, const std::string& title) {
  art::PanelStyle style;
  style.top = Hex(0x2a1a10);
  style.bottom = Hex(0x120a06);
  style.border = scene::kBrass;
  style.radius = 6;
  style.shadow_offset = 3;
  art::DrawPanel(cr, r, style);
  art::RoundedRectPath(cr, r.Inset(3.5), 4);
  Stroke(cr, scene::kBrassDark, 1);
  // An untitled board ends here, before the brass tab is measured and drawn.
  if (title.empty()) return;
  const art::Font font{fonts.Bold(), 8};
  const art::TextBox box = art::MeasureText(cr, font, title, 1.2);
  // The tab follows the measured text with 8 to spare at either end, so an advance of 40 gives a
  // tab 56 wide. The tracking of 1.2 has to be the same in MeasureText and DrawLabel, or the text
  // no longer fits its tab.
  const Rect tab{r.CentreX() - box.advance / 2 - 8, r.y - 5, box.advance + 16, 11};
  art::DrawPlate(cr, tab, {.radius = 3, .screws = false});
  art::DrawLabel(cr, font, title, r.CentreX(), tab.y + 8.5, art::Align::kCentre,
                 {.fill = Hex(0x2a1604), .shadow_dy = 1, .shadow_alpha = 0.35,
                  .shadow = Hex(0xfff0c0), .tracking = 1.2});
}

void PaintDialogBoard(cairo_t* cr, Rect r) {
  // The dark rectangle goes first so that the corners outside the rounded panel are filled too.
  // With a shadow offset of 0 the board keeps to `r`.
  cairo_rectangle(cr, r.x, r.y, r.w, r.h);
  Fill(cr, Hex(0x0a0604));
  art::PanelStyle style;
  style.top = Hex(0x34200f);
  style.bottom = Hex(0x160c06);
  style.border = scene::kBrass;
  style.radius = 6;
  style.shadow_offset = 0;
  art::DrawPanel(cr, r.Inset(0.5), style);
  art::RoundedRectPath(cr, r.Inset(3.5), 4);
  Stroke(cr, scene::kBrassDark, 1);
}

void PaintRecess(cairo_t* cr, Rect r, Rgb fill) {
  // The rim lies outside `r`, about 2 pixels on the left and top and up to 3 on the right and
  // bottom, so neighbours need that much room. `fill` is painted last, over exactly `r`, which
  // leaves the field one flat colour.
  cairo_rectangle(cr, r.x - 2, r.y - 2, r.w + 4, r.h + 4);
  Fill(cr, Hex(0x050302));
  cairo_rectangle(cr, r.x - 1.5, r.y - 1.5, r.w + 3, r.h + 3);
  Stroke(cr, scene::kBrassDark, 1);
  cairo_move_to(cr, r.x - 2, r.Bottom() + 2.5);
  cairo_line_to(cr, r.Right() + 2.5, r.Bottom() + 2.5);
  cairo_line_to(cr, r.Right() + 2.5, r.y - 2);
  Stroke(cr, scene::kBrass, 1, 0.6);
  cairo_rectangle(cr, r.x, r.y, r.w, r.h);
  Fill(cr, fill);
}

void PaintButton(cairo_t* cr, const art::FontFaces& fonts, Rect r, const std::string& label,
                 Lit lit, double font_size) {
  const bool on = lit == Lit::kOn;
  art::PlateStyle plate;
  if (on) {
    plate.light = Hex(0xfff8d8);
    plate.mid = Hex(0xffc850);
    plate.dark = Hex(0xa06010);
  } else {
    plate.light = Hex(0xc8a060);
    plate.mid = Hex(0x8a6428);
    plate.dark = Hex(0x3e260a);
  }
  plate.radius = 4;
  plate.screws = r.w > 60;
  // The glow is laid before the plate, so it shows just around the plate's edges.
  if (on) art::LightPool(cr, r.CentreX(), r.CentreY(), r.w * 0.62, r.h * 0.9, scene::kAmber, 0.45);
  art::DrawPlate(cr, r.Inset(1), plate);
  const art::Font font{fonts.Bold(), font_size};
  const double base = art::BaselineForCentre(cr, font, label, r.CentreY());
  art::DrawLabel(cr, font, label, r.CentreX(), base, art::Align::kCentre,
                 {.fill = on ? Hex(0x3a1400) : Hex(0x1e1006), .shadow_dy = 1,
                  .shadow_alpha = 0.45, .shadow = on ? Hex(0xfffbe8) : Hex(0xd8b070),
                  .tracking = 0.8});
}

void PaintBadge(cairo_t* cr, const art::FontFaces& fonts, Rect r, const std::string& label,
                Rgb colour, Lit lit, double font_size) {
  const bool on = lit == Lit::kOn;
  // The radius is half the height of the inset pill, which makes the ends half circles: a height
  // of 16 gives a pill 15 high and a radius of 7.5.
  art::RoundedRectPath(cr, r.Inset(0.5), r.h / 2 - 0.5);
  if (on) {
    auto body = art::LinearGradient(0, r.y, 0, r.Bottom(),
                                    {{0, art::Mix(colour, Hex(0xffffff), 0.45)},
                                     {0.5, colour},
                                     {1, art::Scale(colour, 0.55)}});
    body.Use(cr);
  } else {
    art::SetSource(cr, art::Mix(Hex(0x140c08), colour, 0.12));
  }
  // The path is kept after the fill because the stroke below outlines the same pill.
  cairo_fill_preserve(cr);
  Stroke(cr, on ? art::Scale(colour, 0.35) : Hex(0x3a2a1a), 1);
  const art::Font font{fonts.Bold(), font_size};
  const double base = art::BaselineForCentre(cr, font, label, r.CentreY());
  art::DrawLabel(cr, font, label, r.CentreX(), base, art::Align::kCentre,
                 {.fill = on ? Hex(0x160a04) : art::Mix(Hex(0x3a2a1a), colour, 0.25),
                  .tracking = 0.6});
}

art::RgbaImage With(const art::RgbaImage& base, const std::function<void(cairo_t*)>& paint) {
  // Painting happens on a canvas built from `base`, which is itself const, so one base can serve
  // many variants.
  art::Canvas canvas = art::CanvasFromImage(base);
  paint(canvas.Cr());
  return canvas.ToImage();
}

art::QuantizeOptions At(const art::IndexSet& allowed, int x, int y, int key) {
  art::QuantizeOptions o = game::Dithered(allowed, x, y);
  // A negative key means an opaque picture; 0 is a usable key, hence the test for >= 0. The alpha
  // threshold is changed for keyed pictures only.
  if (key >= 0) {
    o.transparent_key = static_cast<uint8_t>(key);
    o.alpha_threshold = 8;
  }
  return o;
}

bool AddCut(ArtSet& set, const std::string& name, const art::RgbaImage& image, int x, int y, int w,
            int h, const art::QuantizeOptions& options) {
  return set.Add(name, art::Crop(image, x, y, w, h), options);
}

bool AddBackground(ArtSet& set, const std::string& name, const art::RgbaImage& image,
                   const std::function<bool(int, int)>& exact, art::RgbaImage* shown) {
  const art::IndexSet allowed = set.ArtIndexes();
  auto bitmap = game::QuantizeByRegion(
      image, set.Palette().colours, {game::Dithered(allowed, 0, 0), game::Exact(allowed)},
      [&](int x, int y) -> size_t { return exact(x, y) ? 1 : 0; });
  if (!bitmap) return set.Fail(name + ": cannot quantise");
  // This has to come before the bitmap is moved into the set. Callers that don't need the
  // quantised look pass null.
  if (shown) *shown = art::BitmapToImage(*bitmap);
  set.AddBitmap(name, std::move(*bitmap));
  return true;
}

}  // namespace tam::tools::artgen::screen
