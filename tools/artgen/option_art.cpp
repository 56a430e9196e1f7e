// The options screen: background, pointer, the six settings' highlight pictures, the way back,
// the five dialogs with their button highlights and the gauge.
#include <string>

#include "art/compose.h"
#include "art/glow.h"
#include "art/text.h"
#include "art_set.h"
#include "main_menu_scene.h"
#include "option_layout.h"
#include "options/dialog_captions.h"
#include "scene_kit.h"
#include "screen_kit.h"

namespace tam::tools::artgen {
namespace {

using art::Align;
using art::Hex;
using art::Rect;
using art::Rgb;
using screen::Lit;
using namespace option;

// Turns a layout box of whole pixels into the Rect the painting calls take. The cuts below use the
// box's own integers, so painting and cutting share one source of positions.
Rect R(const Box& b) { return {double(b.left), double(b.top), double(b.Width()), double(b.Height())}; }

// How lit a setting's plate is: 0 unlit (the background), then the three fade steps.
constexpr double kPlateLight[4] = {0.0, 0.4, 0.7, 1.0};
// Indexed by the same step as kPlateLight. LitItemLayer reads both, so the two tables need the
// same length and order.
constexpr double kGlowStrength[4] = {0.0, 0.35, 0.65, 1.0};

// Blends from dull brass at t = 0 to bright gold at t = 1. Shape and screws do not depend on t, so
// the fade steps differ in colour alone.
art::PlateStyle PlateAt(double t) {
  art::PlateStyle plate;
  plate.light = art::Mix(Hex(0xb08850), Hex(0xfff8d8), t);
  plate.mid = art::Mix(Hex(0x6e4e20), Hex(0xffc850), t);
  plate.dark = art::Mix(Hex(0x2e1c08), Hex(0xa06010), t);
  plate.radius = 5;
  plate.screws = true;
  return plate;
}

// The plate is 4 pixels smaller than its box on each side, which leaves room for the glow inside
// the picture cut for the setting.
Rect PlateRect(const Box& item) { return R(item).Inset(4); }

// A setting's label, engraved: dark letters with a light lower edge.
void PaintItemLabel(cairo_t* cr, const art::FontFaces& fonts, const Box& item) {
  // Used for the background and again for the separate label picture. Both take position and font
  // from here, so the two labels land on the same pixels.
  const art::Font font{fonts.Bold(), 15};
  const Rect r = PlateRect(item);
  const double base = art::BaselineForCentre(cr, font, item.label, r.CentreY());
  art::DrawLabel(cr, font, item.label, r.CentreX(), base, Align::kCentre,
                 {.fill = Hex(0x2a1000), .shadow_dy = 1, .shadow_alpha = 0.55, .shadow = Hex(0xfff0c0),
                  .tracking = 2});
}

void PaintOptionScene(cairo_t* cr, const art::FontFaces& fonts) {
  screen::PaintWall(cr);
  // Title board.
  screen::PaintBoard(cr, fonts, {150, 26, 340, 58}, "");
  art::LightPool(cr, 320, 55, 200, 30, scene::kAmber, 0.18);
  art::DrawLabel(cr, {fonts.Bold(), 28}, "OPTIONS", 320, 67, Align::kCentre,
                 {.fill = Hex(0xffd890), .shadow_dy = 2, .shadow_alpha = 0.6, .tracking = 6});
  // A brass rail the settings hang from, and a cord to each plate.
  cairo_rectangle(cr, 60, 104, 520, 4);
  scene::Fill(cr, scene::kBrassDark);
  cairo_rectangle(cr, 60, 104, 520, 1.5);
  scene::Fill(cr, scene::kBrass);
  for (const Box& item : kItems) {
    for (double x : {item.left + 24.0, item.right - 24.0}) {
      cairo_move_to(cr, x, 108);
      cairo_line_to(cr, x, item.top + 4);
      scene::Stroke(cr, Hex(0x4a3418), 1.5);
    }
    art::LightPool(cr, R(item).CentreX(), R(item).CentreY(), 150, 30, Hex(0x3a1c0a), 0.5);
  }
  // The plates hang in front of every cord.
  for (const Box& item : kItems) {
    art::DrawPlate(cr, PlateRect(item), PlateAt(0));
    PaintItemLabel(cr, fonts, item);
  }
  // Small hints beside the settings.
  const art::Font hint{fonts.Regular(), 9};
  const art::LabelStyle hint_style{.fill = Hex(0x9a7a50)};
  art::DrawLabel(cr, hint, "how fast the notes fall", kItems[0].right + 8, kItems[0].top + 23, Align::kLeft, hint_style);
  art::DrawLabel(cr, hint, "music and sounds", kItems[1].right + 8, kItems[1].top + 23, Align::kLeft, hint_style);
  art::DrawLabel(cr, hint, "where the music plays", kItems[2].right + 8, kItems[2].top + 23, Align::kLeft, hint_style);
  art::DrawLabel(cr, hint, "the keys of the seven lanes", kItems[3].right + 8, kItems[3].top + 23, Align::kLeft, hint_style);
  art::DrawLabel(cr, hint, "where scores are sent", kItems[4].right + 8, kItems[4].top + 23, Align::kLeft, hint_style);
  // LATENCY has a plate at its right, so its hint hangs above it, between its cords.
  const Box& latency = kItems[kLatencyItem];
  art::DrawLabel(cr, hint, "how late your sound comes", R(latency).CentreX(), latency.top - 6, Align::kCentre, hint_style);
  art::DrawLabel(cr, hint, "Up/Down choose  -  Enter opens  -  Esc goes back", 20, 455, Align::kLeft, hint_style);
  screen::PaintButton(cr, fonts, R(kExit), kExit.label, Lit::kOff);
}

// The lit plate of `item` at fade step `step` (1..3) with its glow, on a transparent layer.
art::Canvas LitItemLayer(const Box& item, int step) {
  // The layer is as large as the screen, so the plate is painted at its screen position and the
  // caller can crop with the item's own box. `step` indexes tables of four entries.
  art::Canvas layer(screen::kW, screen::kH);
  art::Canvas shape(screen::kW, screen::kH);
  // A white copy of the plate's outline serves as the source of the glow. Its radius of 5 has to
  // match the one in PlateAt, or the glow would not follow the corners.
  art::RoundedRectPath(shape.Cr(), PlateRect(item), 5);
  cairo_set_source_rgb(shape.Cr(), 1, 1, 1);
  cairo_fill(shape.Cr());
  // The glow goes down first so that the plate covers its middle and just the halo around it
  // remains. The label is left out; it is a picture of its own.
  art::AddGlow(layer, shape, 3, Hex(0xffa030), kGlowStrength[step]);
  art::DrawPlate(layer.Cr(), PlateRect(item), PlateAt(kPlateLight[step]));
  return layer;
}

// A dialog: a lacquered board with a brass rim filling its rectangle.
void PaintDialog(cairo_t* cr, const art::FontFaces& fonts, const Dialog& d) {
  const Rect r = R(d.rect);
  screen::PaintDialogBoard(cr, r);
  // Buttons are painted unlit as part of the background. AddDialog paints them again, lit, at the
  // same places.
  for (int i = 0; i < d.button_count; ++i) {
    const Box& b = d.buttons[i];
    screen::PaintButton(cr, fonts, R(b), b.label, Lit::kOff, b.Width() < 30 ? 11 : 11);
  }
}

// The empty groove of a gauge, with a tick every tenth.
void PaintGroove(cairo_t* cr, const Box& g) {
  screen::PaintRecess(cr, R(g), Hex(0x120a06));
  // Ticks 1 to 9 leave out both ends of the groove. Dividing by 10.0 keeps the spacing even for
  // widths that are not multiples of ten: a width of 104 puts the first at 10.4.
  for (int i = 1; i < 10; ++i) {
    const double x = g.left + i * g.Width() / 10.0;
    cairo_rectangle(cr, x, g.top + 1, 1, g.Height() - 2);
    scene::Fill(cr, Hex(0x2a1a0c));
  }
}

// The gauge's full face: lamps from deep amber to bright gold, one every 6 pixels.
void PaintGaugeFace(cairo_t* cr, int w, int h) {
  cairo_rectangle(cr, 0, 0, w, h);
  scene::Fill(cr, Hex(0x1a0c04));
  // The test leaves room for a whole lamp of 4.5 pixels, so none is cut off at the right. With w =
  // 100 the lamps start at 1, 7 and so on up to 91, sixteen in all.
  for (int x = 1; x + 4 < w; x += 6) {
    // The colour depends on the lamp's place along the full width, so each lamp has its own fixed
    // shade.
    const double t = double(x) / w;
    const Rgb colour = art::Mix(Hex(0xc05010), Hex(0xffe070), t);
    auto body = art::LinearGradient(0, 1, 0, h - 1, {{0, art::Mix(colour, Hex(0xffffff), 0.5)}, {0.5, colour},
                                                     {1, art::Scale(colour, 0.6)}});
    art::RoundedRectPath(cr, {x + 0.0, 1.5, 4.5, h - 3.0}, 1.5);
    body.Use(cr);
    cairo_fill(cr);
  }
}

// The plate of a gauge dialog's caption on its top rim, blank: the dialog writes its caption
// on it (it opens over its own item).
void PaintCaptionPlate(cairo_t* cr, const platform::Rect& plate) {
  art::DrawPlate(cr, {plate.left + 0.0, plate.top - 0.5, double(plate.right - plate.left), double(plate.bottom - plate.top)},
                 {.radius = 2, .screws = false});
}

void PaintPortDialog(cairo_t* cr, const art::FontFaces& fonts) {
  PaintDialog(cr, fonts, kPort);
  // The caption stands just above the list, whose recess is left empty in this picture.
  art::DrawLabel(cr, {fonts.Bold(), 8}, kPort.rect.label, kPortList.left, kPortList.top - 3, Align::kLeft,
                 {.fill = Hex(0xffd890), .tracking = 1.5});
  screen::PaintRecess(cr, R(kPortList), Hex(0x0c0806));
}

void PaintKeyDialog(cairo_t* cr, const art::FontFaces& fonts) {
  PaintDialog(cr, fonts, kKey);
  const Rect r = R(kKey.rect);
  art::DrawLabel(cr, {fonts.Bold(), 13}, kKey.rect.label, r.CentreX(), r.y + 24, Align::kCentre,
                 {.fill = Hex(0xffd890), .shadow_dy = 1, .shadow_alpha = 0.5, .tracking = 3});
  const art::Font help{fonts.Regular(), 9};
  const art::LabelStyle help_style{.fill = Hex(0xd8b888)};
  // The second line is the dialog's own: it names the controller whose buttons it shows.
  art::DrawLabel(cr, help, "Choose a lane, then press the key or controller button that should play it.",
                 r.CentreX(), r.y + 44, Align::kCentre, help_style);
  // The seven lanes as the game colours them, each over its key box.
  static constexpr const char* kNotes[7] = {"DO", "RE", "MI", "FA", "SOL", "LA", "SI"};
  static constexpr Rgb kLane[7] = {Hex(0xe04040), Hex(0xf08a30), Hex(0xe8d040), Hex(0x50c050),
                                   Hex(0x40a0e0), Hex(0x6060e0), Hex(0xb050d0)};
  for (int i = 0; i < 7; ++i) {
    const Rect box{double(kKeyBoxLeft + kKeyBoxStep * i), double(kKeyBoxTop), double(kKeyBoxW), double(kKeyBoxH)};
    art::RoundedRectPath(cr, {box.x + 4, box.y - 22, box.w - 8, 6}, 3);
    scene::Fill(cr, kLane[i]);
    art::DrawLabel(cr, {fonts.Bold(), 9}, kNotes[i], box.CentreX(), box.y - 5, Align::kCentre,
                   {.fill = Hex(0xf0d8a8)});
    screen::PaintRecess(cr, box.Inset(1), Hex(0x0c0806));
  }
}

void PaintRankHostDialog(cairo_t* cr, const art::FontFaces& fonts) {
  PaintDialog(cr, fonts, kRankHost);
  const Rect r = R(kRankHost.rect);
  art::DrawLabel(cr, {fonts.Bold(), 13}, kRankHost.rect.label, r.CentreX(), r.y + 24, Align::kCentre,
                 {.fill = Hex(0xffd890), .shadow_dy = 1, .shadow_alpha = 0.5, .tracking = 3});
  const art::Font help{fonts.Regular(), 9};
  const art::LabelStyle help_style{.fill = Hex(0xd8b888)};
  art::DrawLabel(cr, help, "The address of the ranking server your scores go to, such as",
                 r.CentreX(), r.y + 41, Align::kCentre, help_style);
  art::DrawLabel(cr, help, "https://rank.example.org. Enter keeps it, Esc leaves it as it was.",
                 r.CentreX(), r.y + 53, Align::kCentre, help_style);
  screen::PaintRecess(cr, R(kRankHostField).Inset(-2), Hex(0x0c0806));
}

// Adds a dialog's background (opaque, cut from its picture) and its lit button highlights.
bool AddDialog(ArtSet& set, const art::RgbaImage& image, const Dialog& d) {
  // The background is cut first, then one highlight per button. The first picture that cannot be
  // added ends the work with false.
  const art::IndexSet allowed = set.ArtIndexes();
  const Box& r = d.rect;
  if (!screen::AddCut(set, d.file, image, r.left, r.top, r.Width(), r.Height(), screen::At(allowed, r.left, r.top)))
    return false;
  for (int i = 0; i < d.button_count; ++i) {
    const Box& b = d.buttons[i];
    // Each highlight starts again from the untouched `image`, so button i is the one lit button in
    // its picture. Painting into a shared picture would leave the earlier buttons lit as well.
    const art::RgbaImage lit = screen::With(image, [&](cairo_t* cr) {
      screen::PaintButton(cr, set.Fonts(), R(b), b.label, Lit::kOn, 11);
    });
    // Highlights are numbered from 0 in the order of d.buttons, after the dialog's own prefix.
    if (!screen::AddCut(set, std::string(d.prefix) + std::to_string(i) + ".bmp", lit, b.left, b.top, b.Width(),
                        b.Height(), screen::At(allowed, b.left, b.top, 0)))
      return false;
  }
  return true;
}

}  // namespace

bool MakeOptionArt(ArtSet& set) {
  const art::FontFaces& fonts = set.Fonts();
  const art::IndexSet allowed = set.ArtIndexes();

  art::Canvas scene(screen::kW, screen::kH);
  PaintOptionScene(scene.Cr(), fonts);
  if (!scene.Ok()) return set.Fail("bgoption.bmp: " + scene.Error());
  art::RgbaImage shown;
  if (!screen::AddBackground(set, "bgoption.bmp", scene.ToImage(), [](int, int) { return false; }, &shown))
    return false;

  static constexpr const char* kNames[kItemCount] = {"opt_speed", "opt_volume", "opt_midi", "opt_key", "opt_rank",
                                                     "opt_latency"};
  for (int i = 0; i < kItemCount; ++i) {
    const Box& item = kItems[i];
    // Pictures 0..2: the plate lit ever more brightly with its glow; 3: the label over them.
    for (int step = 1; step <= 3; ++step) {
      const art::Canvas layer = LitItemLayer(item, step);
      if (!layer.Ok()) return set.Fail(std::string(kNames[i]) + ": " + layer.Error());
      const auto picture = art::ComposeOverCropped(shown, layer.ToImage(), item.left, item.top, item.Width(), item.Height());
      if (!set.Add(std::string(kNames[i]) + std::to_string(step - 1) + ".bmp", picture,
                   screen::At(allowed, item.left, item.top, 0)))
        return false;
    }
    art::Canvas label(screen::kW, screen::kH);
    PaintItemLabel(label.Cr(), fonts, item);
    const art::RgbaImage under = screen::With(shown, [&](cairo_t* cr) {
      art::DrawPlate(cr, PlateRect(item), PlateAt(kPlateLight[2]));
    });
    const auto picture = art::ComposeOverCropped(under, label.ToImage(), item.left, item.top, item.Width(), item.Height());
    if (!set.Add(std::string(kNames[i]) + "3.bmp", picture, screen::At(allowed, item.left, item.top, 0))) return false;
  }
  const art::RgbaImage exit_lit = screen::With(shown, [&](cairo_t* cr) {
    screen::PaintButton(cr, fonts, R(kExit), kExit.label, Lit::kOn);
  });
  if (!screen::AddCut(set, "option_btn0.bmp", exit_lit, kExit.left, kExit.top, kExit.Width(), kExit.Height(),
                      screen::At(allowed, kExit.left, kExit.top, 0)))
    return false;

  art::Canvas pointer(16, 24);
  PaintPointer(pointer.Cr());
  art::QuantizeOptions keyed;
  keyed.allowed = allowed;
  keyed.transparent_key = 255;
  if (!set.Add("option_cursor.bmp", pointer, keyed)) return false;

  // The dialogs, each painted over the screen it opens on.
  art::Canvas dialogs(screen::kW, screen::kH);
  cairo_t* cr = dialogs.Cr();
  PaintDialog(cr, fonts, kSpeed);
  PaintGroove(cr, kSpeedGauge);
  PaintCaptionPlate(cr, dialog_caption::kSpeed.plate);
  PaintDialog(cr, fonts, kVolume);
  PaintGroove(cr, kVolumeGauge);
  PaintCaptionPlate(cr, dialog_caption::kVolume.plate);
  if (!dialogs.Ok()) return set.Fail("option dialogs: " + dialogs.Error());
  const art::RgbaImage gauges = dialogs.ToImage();
  if (!AddDialog(set, gauges, kSpeed) || !AddDialog(set, gauges, kVolume)) return false;
  art::Canvas port(screen::kW, screen::kH);
  PaintPortDialog(port.Cr(), fonts);
  art::Canvas keys(screen::kW, screen::kH);
  PaintKeyDialog(keys.Cr(), fonts);
  art::Canvas rank_host(screen::kW, screen::kH);
  PaintRankHostDialog(rank_host.Cr(), fonts);
  if (!port.Ok() || !keys.Ok() || !rank_host.Ok()) return set.Fail("option dialogs: cannot paint");
  if (!AddDialog(set, port.ToImage(), kPort) || !AddDialog(set, keys.ToImage(), kKey) ||
      !AddDialog(set, rank_host.ToImage(), kRankHost))
    return false;

  art::Canvas gauge(kSpeedGauge.Width(), kSpeedGauge.Height());
  PaintGaugeFace(gauge.Cr(), kSpeedGauge.Width(), kSpeedGauge.Height());
  art::QuantizeOptions flat;
  flat.allowed = allowed;
  return set.Add("option_guage.bmp", gauge, flat);
}

}  // namespace tam::tools::artgen
