#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "preview_draw.h"
#include "art/canvas.h"
#include "art/colour.h"
#include "art/preview_png.h"
#include "art/text.h"
#include "art_set.h"
#include "main_menu_layout.h"

namespace tam::tools::artgen {
namespace {

using platform::Bitmap;

// Puts `src` at (x, y) into `dst`, skipping `key` when given and pixels outside `clip`.
// A rectangle outline drawn inwards with a square pen, as the menu draws its ripples.
void Outline(Bitmap& dst, int left, int top, int right, int bottom, uint8_t colour, int pen,
             Clip clip = {}) {
  auto plot = [&](int x, int y) {
    if (x < clip.left || y < clip.top || x >= clip.right || y >= clip.bottom) return;
    if (x < 0 || y < 0 || x >= dst.width || y >= dst.height) return;
    dst.Row(y)[x] = colour;
  };
  for (int x = left; x < right; ++x) {
    for (int p = 0; p < pen; ++p) {
      plot(x, top + p);
      plot(x, bottom - 1 - p);
    }
  }
  for (int y = top; y < bottom; ++y) {
    for (int p = 0; p < pen; ++p) {
      plot(left + p, y);
      plot(right - 1 - p, y);
    }
  }
}

// The menu as the program draws it with button `selected` highlighted and the two ripples at
// steps `a` and `b` (b < 0: inactive).
Bitmap ComposeMenu(const ArtSet& set, int selected, int a, int b) {
  Bitmap screen = set.Find("bgmain.bmp")->bitmap;
  const MenuButton& button = kMenuButtons[static_cast<size_t>(selected)];
  auto ripple = [&](int step, const std::array<int, 15>& colours, Clip clip) {
    if (step < 0) return;
    Outline(screen, button.left - step, button.top - step, button.right + step,
            button.bottom + step, static_cast<uint8_t>(colours[static_cast<size_t>(step)]), 2,
            clip);
  };
  ripple(a, kRippleOuter, {});
  ripple(b, kRippleOuter, {});
  if (selected == 0) {
    Blit(screen, set.Find("logo.bmp")->bitmap, kLogoX, kLogoY, std::nullopt);
    const Clip window{kScreenLeft, kScreenTop, kScreenRight, kScreenBottom};
    ripple(a, kRippleScreen, window);
    ripple(b, kRippleScreen, window);
    Blit(screen, set.Find("logo2.bmp")->bitmap, kLogo2X, kLogo2Y, 255);
  }
  if (selected == 1) Blit(screen, set.Find("logo3.bmp")->bitmap, kLogo3X, kLogo3Y, 255);
  if (selected == 3) Blit(screen, set.Find("logo.bmp")->bitmap, kLogoX, kLogoY, std::nullopt);
  const std::string name = "main_btn_" + std::to_string(selected) + ".bmp";
  Blit(screen, set.Find(name)->bitmap, button.highlight_x, button.highlight_y, 0);
  return screen;
}

// Stand-in for the version text and web address (the program draws them with its own bitmap
// font), to judge whether the bottom of the picture leaves them readable.
void DrawVersionText(art::Canvas& canvas, const ArtSet& set) {
  const art::Font font{set.Fonts().Regular(), 8};
  const art::Rgb colour = art::FromPalette(set.Palette().colours, 226);
  art::DrawLabel(canvas.Cr(), font, "Version 1.0P", 320, kVersionY - 2, art::Align::kCentre,
                 {.fill = colour});
  art::DrawLabel(canvas.Cr(), font, "tambala.example", 320, kAddressY - 2, art::Align::kCentre,
                 {.fill = colour});
}

bool WriteBitmapPng(const std::string& path, const Bitmap& bitmap) {
  return art::WritePng(path, art::BitmapToImage(bitmap));
}

}  // namespace

bool WritePreviews(const ArtSet& set, const std::string& dir) {
  namespace fs = std::filesystem;
  for (const auto& picture : set.Pictures()) {
    const std::string png = fs::path(picture.name).replace_extension(".png").string();
    if (!WriteBitmapPng((fs::path(dir) / png).string(), picture.bitmap)) return false;
  }
  // The menu with each button selected, mid-ripple, with the pointer near the button.
  const Bitmap& pointer = set.Find("main_cursor.bmp")->bitmap;
  for (int i = 0; i < static_cast<int>(kMenuButtons.size()); ++i) {
    Bitmap screen = ComposeMenu(set, i, 6, 0);
    const MenuButton& b = kMenuButtons[static_cast<size_t>(i)];
    Blit(screen, pointer, (b.left + b.right) / 2, (b.top + b.bottom) / 2, 226);
    art::Canvas canvas = art::CanvasFromImage(art::BitmapToImage(screen));
    DrawVersionText(canvas, set);
    const std::string path =
        (fs::path(dir) / ("menu_selected_" + std::to_string(i) + ".png")).string();
    if (cairo_surface_write_to_png(canvas.Surface(), path.c_str()) != CAIRO_STATUS_SUCCESS)
      return false;
  }
  // Ripple steps of the Play button over the info screen, side by side.
  {
    art::Canvas strip(5 * 176, 212);
    for (int k = 0; k < 5; ++k) {
      const Bitmap screen = ComposeMenu(set, 0, 2 + 3 * k, k >= 3 ? 3 * k - 9 : -1);
      Bitmap part(176, 212);
      for (int y = 0; y < 212; ++y) {
        for (int x = 0; x < 176; ++x) part.Row(y)[x] = screen.At(kLogoX + x, kLogoY + y);
      }
      part.palette = screen.palette;
      strip.Draw(art::CanvasFromImage(art::BitmapToImage(part)), k * 176, 0);
    }
    const std::string path = (fs::path(dir) / "menu_screen_ripples.png").string();
    if (cairo_surface_write_to_png(strip.Surface(), path.c_str()) != CAIRO_STATUS_SUCCESS)
      return false;
  }
  // Hit rectangles (thin outlines) and highlight areas (dashed) over the background.
  {
    art::Canvas canvas = art::CanvasFromImage(art::BitmapToImage(set.Find("bgmain.bmp")->bitmap));
    cairo_t* cr = canvas.Cr();
    const art::Rgb colours[] = {art::Hex(0x40ff40), art::Hex(0x40c0ff), art::Hex(0xff40ff),
                                art::Hex(0xffff40), art::Hex(0xff6040)};
    for (size_t i = 0; i < kMenuButtons.size(); ++i) {
      const MenuButton& b = kMenuButtons[i];
      art::SetSource(cr, colours[i]);
      cairo_set_line_width(cr, 1);
      cairo_set_dash(cr, nullptr, 0, 0);
      cairo_rectangle(cr, b.left + 0.5, b.top + 0.5, b.right - b.left - 1, b.bottom - b.top - 1);
      cairo_stroke(cr);
      const double dash[] = {2, 2};
      cairo_set_dash(cr, dash, 2, 0);
      cairo_rectangle(cr, b.highlight_x + 0.5, b.highlight_y + 0.5, b.highlight_w - 1,
                      b.highlight_h - 1);
      cairo_stroke(cr);
    }
    cairo_set_dash(cr, nullptr, 0, 0);
    art::SetSource(cr, art::Hex(0xffffff));
    cairo_rectangle(cr, kLogoX + 0.5, kLogoY + 0.5, kLogoW - 1, kLogoH - 1);
    cairo_rectangle(cr, kLogo2X + 0.5, kLogo2Y + 0.5, kLogo2W - 1, kLogo2H - 1);
    cairo_rectangle(cr, kLogo3X + 0.5, kLogo3Y + 0.5, kLogo3W - 1, kLogo3H - 1);
    cairo_stroke(cr);
    const std::string path = (fs::path(dir) / "menu_hit_rects.png").string();
    if (cairo_surface_write_to_png(canvas.Surface(), path.c_str()) != CAIRO_STATUS_SUCCESS)
      return false;
  }
  // The opening: all 40 frames on a contact sheet, 8 by 5, and the studio logo on its screen.
  {
    art::Canvas sheet(8 * 216, 5 * 186);
    for (int f = 1; f <= 40; ++f) {
      char name[32];
      std::snprintf(name, sizeof name, "TAM_LOGO%04d.bmp", f);
      const Picture* frame = set.Find(name);
      if (!frame) return false;
      sheet.Draw(art::CanvasFromImage(art::BitmapToImage(frame->bitmap)), ((f - 1) % 8) * 216,
                 ((f - 1) / 8) * 186);
    }
    const std::string path = (fs::path(dir) / "opening_frames.png").string();
    if (cairo_surface_write_to_png(sheet.Surface(), path.c_str()) != CAIRO_STATUS_SUCCESS)
      return false;
    Bitmap screen(640, 480, 0);
    screen.palette = set.Palette().colours;
    Blit(screen, set.Find("DW_LOGO.bmp")->bitmap, 212, 147, std::nullopt);
    if (!WriteBitmapPng((fs::path(dir) / "opening_studio_screen.png").string(), screen))
      return false;
    Blit(screen, set.Find("TAM_LOGO0040.bmp")->bitmap, 212, 147, std::nullopt);
    if (!WriteBitmapPng((fs::path(dir) / "opening_logo_screen.png").string(), screen)) return false;
  }
  return true;
}

}  // namespace tam::tools::artgen
