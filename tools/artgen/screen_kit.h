#pragma once
#include <cairo.h>

#include <functional>
#include <string>

#include "art/font_faces.h"
#include "art/quantize.h"
#include "art/rgba_image.h"
#include "art/shapes.h"
#include "art_set.h"

// Painters and cutting helpers shared by the select, loading and result screens: the same dark
// wood wall, brass-rimmed boards and lit plates as the main menu and the game screen.
namespace tam::tools::artgen::screen {

inline constexpr int kW = 640, kH = 480;
inline constexpr int kDither = 6;

// The dark panelled wall with warm haze behind every board.
void PaintWall(cairo_t* cr);
// A board: dark lacquered face with a brass rim; `title` (may be empty) engraved on its top edge.
void PaintBoard(cairo_t* cr, const art::FontFaces& fonts, art::Rect r, const std::string& title);
// A recessed dark field (list, name slot, bar groove) filled with `fill`, with a bevelled rim.
void PaintRecess(cairo_t* cr, art::Rect r, art::Rgb fill);
// A dialog's board: lacquered wood with a brass rim and an inner line, filling `r`.
void PaintDialogBoard(cairo_t* cr, art::Rect r);
// A brass push button with its label; lit, it glows as the selected one.
enum class Lit { kOff, kOn };
void PaintButton(cairo_t* cr, const art::FontFaces& fonts, art::Rect r, const std::string& label,
                 Lit lit, double font_size = 12);
// A small brass lamp-row badge: a rounded pill with text, dim or lit in `colour`.
void PaintBadge(cairo_t* cr, const art::FontFaces& fonts, art::Rect r, const std::string& label,
                art::Rgb colour, Lit lit, double font_size = 9);

// The background with something more painted over it.
art::RgbaImage With(const art::RgbaImage& base, const std::function<void(cairo_t*)>& paint);
// Dithered options for a picture whose top-left is at screen (x, y); `key` when keyed.
art::QuantizeOptions At(const art::IndexSet& allowed, int x, int y, int key = -1);
// Adds the part (x, y, w, h) of `image` under `name`, quantised as `options`.
bool AddCut(ArtSet& set, const std::string& name, const art::RgbaImage& image, int x, int y, int w,
            int h, const art::QuantizeOptions& options);
// Adds a full-screen picture: exact (no dither) inside `exact(x, y)`, dithered elsewhere. Gives
// what the screen shows (the quantised picture as full colour) through `shown`.
bool AddBackground(ArtSet& set, const std::string& name, const art::RgbaImage& image,
                   const std::function<bool(int, int)>& exact, art::RgbaImage* shown);

}  // namespace tam::tools::artgen::screen
