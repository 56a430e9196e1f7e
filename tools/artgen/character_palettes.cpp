/*
 * Recolours the "wine_" entries of the master palette for each character and stores the results as
 * pictures. CharacterPalette takes the entries ThemeIndexes picks, converts each with ToHsl, swaps
 * the hue, scales the saturation and converts back with FromHsl. MakeCharacterPalettes pairs each
 * palette with the pixels of pal0.bmp, so that picture must be in the set first.
 */
#include "character_palettes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "art_set.h"

namespace tam::tools::artgen {
namespace {

// Hue (degrees) and saturation factor of each character's curtains; character 0 keeps wine.
struct Tint {
  double hue;
  double saturation;
};
constexpr std::array<Tint, kCharacterCount> kTints = {{
    {0, 1.0},     // wine (unchanged)
    {222, 1.0},   // royal blue
    {180, 0.85},  // teal
    {100, 0.7},   // moss green
    {268, 0.95},  // violet
    {318, 0.95},  // magenta plum
    {22, 1.0},    // copper
    {148, 0.8},   // emerald
}};

struct Hsl {
  double h, s, l;
};

Hsl ToHsl(double r, double g, double b) {
  const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
  const double l = (hi + lo) / 2, d = hi - lo;
  if (d <= 0) return {0, 0, l};
  const double s = l > 0.5 ? d / (2 - hi - lo) : d / (hi + lo);
  double h;
  // Adding 6 before the fmod keeps the hue from going negative when blue exceeds green: -0.5
  // becomes 5.5, which is 330 degrees.
  if (hi == r)
    h = std::fmod((g - b) / d + 6, 6);
  else if (hi == g)
    h = (b - r) / d + 2;
  else
    h = (r - g) / d + 4;
  return {h * 60, s, l};
}

double HueChannel(double p, double q, double t) {
  // FromHsl shifts the hue by a third either way, so one wrap is enough: hue 22 gives blue t =
  // -0.272, which becomes 0.728 and returns p.
  t = t < 0 ? t + 1 : (t > 1 ? t - 1 : t);
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

platform::PaletteEntry FromHsl(Hsl c) {
  const double q = c.l < 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
  const double p = 2 * c.l - q, h = c.h / 360;
  auto byte = [](double v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
  };
  platform::PaletteEntry e;
  e.red = byte(HueChannel(p, q, h + 1.0 / 3));
  e.green = byte(HueChannel(p, q, h));
  e.blue = byte(HueChannel(p, q, h - 1.0 / 3));
  return e;
}

}  // namespace

art::IndexSet ThemeIndexes(const art::PaletteSource& palette) {
  art::IndexSet set;
  for (size_t i = 0; i < 256; ++i) {
    if (palette.names[i].rfind("wine_", 0) == 0) set.set(i);
  }
  return set;
}

platform::Palette CharacterPalette(const art::PaletteSource& palette, int character) {
  platform::Palette out = palette.colours;
  // Also keeps the index into kTints in range; a number outside 1..7 gets the master colours.
  if (character <= 0 || character >= kCharacterCount) return out;
  const Tint tint = kTints[static_cast<size_t>(character)];
  const art::IndexSet theme = ThemeIndexes(palette);
  for (size_t i = 0; i < 256; ++i) {
    if (!theme.test(i)) continue;
    const auto& e = palette.colours[i];
    Hsl c = ToHsl(e.red / 255.0, e.green / 255.0, e.blue / 255.0);
    // Lightness is left alone, so the ramp keeps its light and dark steps in the new hue.
    c.h = tint.hue;
    c.s *= tint.saturation;
    out[i] = FromHsl(c);
    // FromHsl fills only the three colour channels, so the flags come from the master entry.
    out[i].flags = e.flags;
  }
  return out;
}

bool MakeCharacterPalettes(ArtSet& set) {
  const Picture* master = set.Find("pal0.bmp");
  if (!master) return set.Fail("pal1.bmp: the master palette picture is not made yet");
  if (ThemeIndexes(set.Palette()).none()) return set.Fail("pal1.bmp: no curtain ramp to tint");
  const platform::Bitmap swatches = master->bitmap;  // a copy: adding pictures moves them
  for (int k = 1; k < kCharacterCount; ++k) {
    set.AddBitmap("pal" + std::to_string(k) + ".bmp", swatches, CharacterPalette(set.Palette(), k));
  }
  return true;
}

}  // namespace tam::tools::artgen
