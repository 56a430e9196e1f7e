#include <string>

#include "art/compose.h"
#include "art/glow.h"
#include "art_set.h"
#include "main_menu_layout.h"
#include "main_menu_scene.h"

namespace tam::tools::artgen {
namespace {

constexpr int kScreenW = 640, kScreenH = 480;
// Gradients of the stage band without a little dither; the same pattern is used by every
// picture drawn over the background so their edges meet it seamlessly.
constexpr int kDither = 6;

// The lit name plate of a button with its warm halo, on a transparent full-screen layer.
art::Canvas LitPlateLayer(const art::FontFaces& fonts, const MenuButton& button) {
  art::Canvas layer(kScreenW, kScreenH);
  art::Canvas shape(kScreenW, kScreenH);
  art::RoundedRectPath(shape.Cr(), PlateRect(button), 3);
  cairo_set_source_rgb(shape.Cr(), 1, 1, 1);
  cairo_fill(shape.Cr());
  const int radius = button.highlight_h >= 30 ? 5 : 3;
  art::AddGlow(layer, shape, radius, art::Hex(0xffa030), 1.0);
  PaintPlate(layer.Cr(), fonts, button, Lighting::kOn);
  return layer;
}

}  // namespace

bool MakeMainMenuArt(ArtSet& set) {
  const art::FontFaces& fonts = set.Fonts();
  const art::IndexSet art_indexes = set.ArtIndexes();

  art::Canvas scene(kScreenW, kScreenH);
  PaintMainMenuScene(scene.Cr(), fonts);
  if (!scene.Ok()) return set.Fail("bgmain.bmp: " + scene.Error());
  const art::RgbaImage scene_image = scene.ToImage();
  art::QuantizeOptions background;
  background.allowed = art_indexes;
  background.dither_amplitude = kDither;
  if (!set.Add("bgmain.bmp", scene_image, background)) return false;

  // Highlights: drawn with transparent colour 0 over the background, so they are the lit plate
  // composed over the very pixels of bgmain around it.
  for (size_t i = 0; i < kMenuButtons.size(); ++i) {
    const MenuButton& b = kMenuButtons[i];
    const art::Canvas layer = LitPlateLayer(fonts, b);
    if (!layer.Ok()) return set.Fail("main_btn: " + layer.Error());
    art::QuantizeOptions options;
    options.allowed = art_indexes;
    options.transparent_key = 0;
    options.alpha_threshold = 8;
    options.dither_amplitude = kDither;
    options.dither_origin_x = b.highlight_x;
    options.dither_origin_y = b.highlight_y;
    const auto picture = art::ComposeOverCropped(scene_image, layer.ToImage(), b.highlight_x,
                                                 b.highlight_y, b.highlight_w, b.highlight_h);
    if (!set.Add("main_btn_" + std::to_string(i) + ".bmp", picture, options)) return false;
  }

  // The info screen switched on (opaque, so it is cut from the scene with the screen lit).
  art::Canvas lit(kScreenW, kScreenH);
  lit.Draw(scene);
  PaintInfoScreen(lit.Cr(), fonts, Lighting::kOn);
  if (!lit.Ok()) return set.Fail("logo.bmp: " + lit.Error());
  const art::RgbaImage lit_image = lit.ToImage();
  art::QuantizeOptions logo;
  logo.allowed = art_indexes;
  logo.dither_amplitude = kDither;
  logo.dither_origin_x = kLogoX;
  logo.dither_origin_y = kLogoY;
  if (!set.Add("logo.bmp", art::Crop(lit_image, kLogoX, kLogoY, kLogoW, kLogoH), logo))
    return false;

  // Caption and hint: transparent colour 255, hard edges, composed over what lies beneath.
  auto keyed = [&](int x, int y) {
    art::QuantizeOptions o;
    o.allowed = art_indexes;
    o.transparent_key = 255;
    o.dither_amplitude = kDither;
    o.dither_origin_x = x;
    o.dither_origin_y = y;
    return o;
  };
  art::Canvas caption(kScreenW, kScreenH);
  PaintPlayCaption(caption.Cr(), fonts);
  if (!caption.Ok()) return set.Fail("logo2.bmp: " + caption.Error());
  if (!set.Add(
          "logo2.bmp",
          art::ComposeOverCropped(lit_image, caption.ToImage(), kLogo2X, kLogo2Y, kLogo2W, kLogo2H),
          keyed(kLogo2X, kLogo2Y))) {
    return false;
  }
  art::Canvas hint(kScreenW, kScreenH);
  PaintTutorialHint(hint.Cr(), fonts);
  if (!hint.Ok()) return set.Fail("logo3.bmp: " + hint.Error());
  if (!set.Add(
          "logo3.bmp",
          art::ComposeOverCropped(scene_image, hint.ToImage(), kLogo3X, kLogo3Y, kLogo3W, kLogo3H),
          keyed(kLogo3X, kLogo3Y))) {
    return false;
  }

  // The pointer: transparent colour 226 (the menu's text colour), hard edges, since it is drawn
  // over anything.
  art::Canvas pointer(16, 24);
  PaintPointer(pointer.Cr());
  art::QuantizeOptions cursor;
  cursor.allowed = art_indexes;
  cursor.transparent_key = 226;
  return set.Add("main_cursor.bmp", pointer, cursor);
}

}  // namespace tam::tools::artgen
