/*
 * Draws the parts that play screens share, from pictures loaded once and from the song state
 * handed in with each call. Load must come before any drawing, because the sprite pointers are
 * null until it fills them; it ends by building one full-screen background with the title, names
 * and balloon already in it. DrawPanel lays that background over the whole screen, so it goes
 * first in a frame and the other methods draw on top. Beams, judgement texts, hit rings and bonus
 * keep no animation state: each is worked out from the time given minus a time stored in the
 * track. Methods that narrow the clip set the full one again before returning.
 */
#include "play/stages/game_screen.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "gfx/fit_text.h"
#include "platform/palette.h"
#include "play/lane_keys.h"
#include "play/judgement.h"
#include "play/stages/game_colors.h"
#include "select/mascot.h"
#include "shell/app.h"
#include "song/tam_music.h"

namespace tam {
namespace {

constexpr platform::Rect kFullRect{0, 0, platform::kScreenWidth, platform::kScreenHeight};
constexpr platform::Rect kNoteArea{0, 35, 640, 428};
constexpr int kFieldLeft = 220, kFieldRight = 410;  // the note field between its pillars
constexpr std::array<int, 7> kKeyX = {205, 234, 266, 298, 326, 354, 377};
constexpr int kKeyY = 439;
// From the outer keys inwards, so where neighbouring pictures overlap the key nearer the middle
// lies on top.
constexpr std::array<int, 7> kKeyDrawOrder = {0, 6, 1, 5, 2, 4, 3};
constexpr std::array<int, 3> kGaugeY = {68, 84, 100};

// Left edge of a lane's 27-pixel column: lane 3 starts at 302. The column's centre is 13 further
// right, the 234 + 27 * lane used for rings and bonus.
int BeamX(int lane) { return 221 + 27 * lane; }

// The title's field on the background (its shadow one pixel right and down, inside the field),
// and the balloon's texts.
constexpr int kTitleX = 433, kTitleRight = 615, kTitleTop = 18, kTitleBottom = 50;
// One pixel less than the field, 181 of 182, which leaves room for the shadow's offset.
constexpr int kTitleWidth = kTitleRight - kTitleX - 1;
// The balloon picture is put at x 442 and is at most 155 wide, so 520 is its middle and 146 leaves
// a few pixels free on either side.
constexpr int kBalloonCentreX = 520, kBalloonTextWidth = 146;
// The key names: centred under each lane's note column, their bottom on the keys' lower edge.
constexpr int kKeyNameBottom = 477, kKeyNameWidth = 26;
constexpr uint8_t kKeyNameColour = 255, kKeyNameShadow = 0;

// Text beyond 127 characters is cut off; the picture names built here stay far below that.
std::string Printf(const char* format, auto... args) {
  char text[128];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// Packs red into the lowest byte: red 255, green 128, blue 0 gives 0x0080FF.
uint32_t Rgb(const platform::PaletteEntry& e) {
  return uint32_t{e.red} | (uint32_t{e.green} << 8) | (uint32_t{e.blue} << 16);
}

}  // namespace

void GameScreen::Load(TitleColours title_colours, int text_color) {
  GraphicManager& g = *app_.graphics;
  for (int i = 0; i < 7; ++i) {
    key_pressed_[i] = g.AddTransparent(app_.LoadPackBitmap(Printf("Key_o%d.bmp", i)), 10);
    key_released_[i] = g.AddTransparent(app_.LoadPackBitmap(Printf("Key_n%d.bmp", i)), 10);
  }
  for (int i = 0; i < 5; ++i) beams_[i] = g.AddOpaque(app_.LoadPackBitmap(Printf("BAR%d.bmp", i)));
  gauge_ = g.AddOpaque(app_.LoadPackBitmap("game_graph.bmp"));
  gauge_half_ = g.AddTransparent(app_.LoadPackBitmap("game_graph2.bmp"), 236);
  for (int i = 0; i < 3; ++i) mode_pictures_[i] = g.AddOpaque(app_.LoadPackBitmap(Printf("Fun_aa%d.bmp", i)));
  for (int i = 0; i < 2; ++i) hidden_[i] = g.AddOpaque(app_.LoadPackBitmap(Printf("Fun_ab%d.bmp", i)));
  panel_ = g.AddOpaque(app_.LoadPackBitmap("Fun_ac0.bmp"));
  panel_speed_ = g.AddOpaque(app_.LoadPackBitmap("Fun_ad0.bmp"));
  BuildBackground(title_colours, text_color);
}

void GameScreen::BuildBackground(TitleColours title_colours, int text_color) {
  platform::Bitmap background = app_.LoadPackBitmap("bggame.bmp");
  platform::Surface& scratch = *app_.memory_dc;
  app_.MakeMemoryContextCurrent(true);
  // Index 1 marks pixels the title has not touched. The copy loop below skips it, so only the
  // title's own pixels reach the background picture.
  scratch.SetColor(1);
  scratch.FillRect(kFullRect);
  const platform::Palette& shown = app_.display->GetPalette();
  uint32_t shadow = Rgb(shown[0]);
  uint32_t text = Rgb(background.palette[255]);
  if (title_colours == TitleColours::kNearestBlackAndWhite) {
    shadow = Rgb(background.palette[platform::NearestPaletteIndex(shown, 0, 0, 0)]);
    text = Rgb(background.palette[platform::NearestPaletteIndex(shown, 255, 255, 255)]);
  }
  TextFont& title_font = *app_.large_font;
  // The whole title in a narrower or smaller face where one fits its field, shadow included;
  // only a title too long for the smallest ends in an ellipsis.
  title_font.BeginText();
  title_font.SetTextClip({kTitleX, kTitleTop, kTitleRight, kTitleBottom});
  // The shadow goes first so that the text covers it. Both calls get the same title and width,
  // which makes them choose the same face and the same cut.
  title_font.PrintFitted(kTitleX + 1, kTitleTop + 1, shadow, app_.music->title, kTitleWidth);
  title_ = title_font.PrintFitted(kTitleX, kTitleTop, text, app_.music->title, kTitleWidth);
  title_font.EndText();
  for (int y = kTitleTop; y < kTitleBottom; ++y)
    for (int x = kTitleX; x < kTitleRight; ++x)
      if (scratch.At(x, y) != 1) background.Row(y)[x] = scratch.At(x, y);

  scratch.SetClip(kFullRect);
  // Covers the marker fill and the title drawn on it; the title comes back as part of the
  // background picture.
  scratch.PutBitmap(background, 0, 0);
  app_.UseKitFont(KitFontId::kEngOnly8);
  scratch.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kTop);
  scratch.SetColor(static_cast<uint8_t>(text_color));
  // The mascot's and the player's names become part of the background picture, so a change to
  // either shows only after the next Load.
  scratch.DrawText(515, 310, app_.mascot->Name(app_.mascot->Current()));
  scratch.SetColor(kPlayerNameColour);
  scratch.DrawText(526, 233, app_.settings.user_id);
  const platform::Bitmap balloon = app_.LoadPackBitmap("balloon.bmp");
  platform::Bitmap section = balloon;
  // Only the top left part of the balloon picture, at most 155 by 93, is used. Its rows are copied
  // afresh from the untouched original, since a narrower picture has its rows at other places in
  // the pixel array.
  section.width = std::min(155, balloon.width);
  section.height = std::min(93, balloon.height);
  section.pixels.resize(static_cast<size_t>(section.width) * section.height);
  for (int y = 0; y < section.height; ++y)
    std::copy_n(balloon.Row(y), section.width, section.Row(y));
  scratch.PutBitmapTransparent(section, 442, 139, 236);
  background_ = app_.graphics->AddOpaque(scratch.CopyArea(kFullRect, background.palette));
  app_.MakeMemoryContextCurrent(false);
}

void GameScreen::DrawPanel(int mode_picture, bool hidden, int speed) {
  GraphicManager& g = *app_.graphics;
  platform::Surface& dc = app_.Dc();
  g.DrawSprite(background_, 0, 0);
  g.DrawSprite(mode_pictures_[static_cast<size_t>(std::clamp(mode_picture, 0, 2))], 0, 17);
  g.DrawSprite(hidden_[hidden ? 0 : 1], 0, 50);
  g.DrawSprite(panel_, 0, 83);
  g.DrawSprite(panel_speed_, 0, 116);
  app_.UseKitFont(KitFontId::kEngOnly8);
  dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kTop);
  dc.SetColor(kSpeedDigitColour);
  // The digit runs against the value: speed 5 shows as 8.
  dc.DrawText(43, 132, std::to_string(13 - speed));
}

void GameScreen::DrawKeys(const SongTrack& track, uint32_t now) {
  GraphicManager& g = *app_.graphics;
  platform::Surface& dc = app_.Dc();
  for (int lane : kKeyDrawOrder) {
    const auto l = static_cast<size_t>(lane);
    const bool held = track.key_down[l] != 0;
    // Unsigned subtraction keeps the elapsed time right when the microsecond counter wraps past
    // zero between the key event and this frame.
    const uint32_t d = now - (held ? track.key_down_time[l] : track.key_up_time[l]);
    if (held) {
      g.DrawSprite(key_pressed_[l], kKeyX[l], kKeyY);
      if (d < 65536) {
        dc.SetClip(kNoteArea);
        // For the first 65536 microseconds of a press the beam rises from the line and goes from
        // picture 4 down to 1. At 40000 it is picture 4 - 2 = 2 at y 428 - 39 = 389. The limit
        // above keeps the index from falling below 1.
        g.DrawSprite(beams_[4 - d / 16384], BeamX(lane), 428 - static_cast<int>(d / 1024));
        dc.SetClip(kFullRect);
      } else {
        // Held longer, the beam stands still at full height with picture 0, the same picture and
        // place from which the release starts.
        g.DrawSprite(beams_[0], BeamX(lane), 138);
      }
    } else {
      g.DrawSprite(key_released_[l], kKeyX[l], kKeyY);
      if (d < 262144) {
        dc.SetClip(kNoteArea);
        // After a release the beam sinks slowly through pictures 0 to 3: at 100000 microseconds it
        // is picture 1 at y 138 + 24 = 162. The limit of 262144 keeps the index at 3 or less.
        g.DrawSprite(beams_[d / 65536], BeamX(lane), 138 + static_cast<int>(d / 4096));
        dc.SetClip(kFullRect);
      }
    }
  }
  DrawLaneKeyNames(app_, dc);
}

std::string GameScreen::LaneKeyLabel(uint32_t code) const { return LaneKeyNameUnderKey(app_, code); }

std::string LaneKeyNameUnderKey(const App& app, uint32_t code) {
  const std::string name = KeyLabel(code);
  const auto& font = app.kit_fonts[static_cast<size_t>(KitFontId::kEngOnly8)];
  // Without the font there is nothing to measure with, so the name is returned uncut.
  if (!font) return name;
  return FitText(name, kKeyNameWidth, [&](std::string_view t) { return font->TextWidth(t); }, ".");
}

void DrawLaneKeyNames(App& app, platform::Surface& dc) {
  app.UseKitFont(KitFontId::kEngOnly8);
  dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kBottom);
  for (int lane = 0; lane < kLaneCount; ++lane) {
    const std::string label = LaneKeyNameUnderKey(app, app.settings.lane_keys[static_cast<size_t>(lane)]);
    const int x = BeamX(lane) + 13;
    // Black on the light keys (lanes 0, 2, 4, 6); white with a black shadow on the dark ones.
    if (lane % 2 == 1) {
      dc.SetColor(kKeyNameShadow);
      dc.DrawText(x + 1, kKeyNameBottom + 1, label);
    }
    dc.SetColor(lane % 2 == 1 ? kKeyNameColour : kKeyNameShadow);
    dc.DrawText(x, kKeyNameBottom, label);
  }
}

FittedText GameScreen::DrawBalloonText(int y, uint8_t colour, const std::string& text) {
  platform::Surface& dc = app_.Dc();
  app_.UseKitFont(KitFontId::kEngOnly20);
  dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kTop);
  dc.SetColor(colour);
  return DrawKitTextFitted(dc, app_.KitFontLadder(KitFontId::kEngOnly20), kBalloonCentreX, y, text, kBalloonTextWidth);
}

void GameScreen::DrawGauges(const Gauge& progress, const Gauge& tempo, const Gauge& volume) {
  platform::Surface& dc = app_.Dc();
  const Gauge gauges[3] = {progress, tempo, volume};
  for (int i = 0; i < 3; ++i) {
    // The full-length bar is cut at the gauge's edge. For value 5 the edge is 530 and the
    // half-step picture starts at 521, over the last step; for value 0 the edge is 500, left of
    // the bar, and nothing shows.
    dc.SetClip({0, 0, gauges[i].edge, 480});
    app_.graphics->DrawSprite(gauge_, 501, kGaugeY[static_cast<size_t>(i)]);
    dc.SetClip(kFullRect);
    if (gauges[i].half_step) app_.graphics->DrawSprite(gauge_half_, gauges[i].edge - 9, kGaugeY[static_cast<size_t>(i)]);
  }
}

void GameScreen::DrawJudgement(const SongTrack& track, int32_t clock, int combo_threshold, int text_color) {
  platform::Surface& dc = app_.Dc();
  const int32_t d = clock - track.last_judgement_time;
  if (d >= 0 && d < 1000) {
    // Below 1000 ticks the step is at most 7, inside the ten fade colours. The lower bound of zero
    // matters as much, since a negative difference would index before the table.
    const size_t step = static_cast<size_t>(d / 128);
    app_.UseKitFont(KitFontId::kEngOnly40);
    dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kTop);
    if (track.points.Get() > combo_threshold) {
      const std::string combo = std::to_string(track.combo.Get());
      dc.SetColor(kShadowColour);
      dc.DrawText(321, 271 - d / 64, combo);
      // The combo takes the Hit colours whatever the last judgement was, and climbs one pixel
      // every 64 ticks.
      dc.SetColor(kJudgementFades[2][step]);
      dc.DrawText(320, 270 - d / 64, combo);
    }
    const std::string text(JudgementName(track.last_judgement_kind, track.hit_text));
    dc.SetColor(kShadowColour);
    dc.DrawText(321, 301, text);
    dc.SetColor(kJudgementFades[static_cast<size_t>(track.last_judgement_kind)][step]);
    dc.DrawText(320, 300, text);
  }
  for (int lane = 0; lane < kLaneCount; ++lane) {
    const int32_t dl = clock - track.hit_time[static_cast<size_t>(lane)];
    if (dl < 0 || dl >= 400) continue;
    // The ring is a square growing round the lane's centre while its pen thins: at 200 ticks it
    // reaches 25 pixels each way with a pen of 7.
    const int h = dl / 8;
    const bool clean = track.clean_flag[static_cast<size_t>(lane)] != 0;
    dc.SetColor(kJudgementFades[clean ? 1 : 0][static_cast<size_t>(dl / 64)]);
    dc.SetPenSize(10 - dl / 64, 10 - dl / 64);
    const int cx = 234 + 27 * lane;
    dc.FrameRect({cx - h, 434 - h, cx + h + 1, 434 + h + 1});
  }
  // The rings leave a thick pen behind, so it is set back for whatever draws next.
  dc.SetPenSize(1, 1);
  const int32_t db = clock - track.last_bonus_time;
  if (db >= 0 && db < 1000) {
    app_.UseKitFont(KitFontId::kEngOnly20);
    dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kBottom);
    dc.SetColor(static_cast<uint8_t>(text_color));
    const std::string bonus = "+" + std::to_string(track.bonus.Get());
    // Centred on its lane, moved in where it would reach over a pillar of the field.
    const auto& font = app_.kit_fonts[static_cast<size_t>(KitFontId::kEngOnly20)];
    const int width = font ? font->TextWidth(bonus) : 0;
    // A text 40 wide on lane 6 would be centred at 396 and reach past the field's right side at
    // 410, so it moves to 390. The right limit rounds half the width up, so an odd width stays
    // inside too.
    const int x = std::clamp(234 + 27 * track.bonus_lane, kFieldLeft + width / 2, kFieldRight - (width + 1) / 2);
    dc.DrawText(x, 433, bonus);
  }
}

void GameScreen::DrawNotes(const std::vector<NoteSprite>& sprites, const std::array<Sprite*, 16>& notes,
                           const std::array<Sprite*, 16>& hold_bodies) {
  platform::Surface& dc = app_.Dc();
  for (const NoteSprite& s : sprites) {
    dc.SetClip(s.clip);
    const auto& set = s.kind == NoteSprite::Kind::kNote ? notes : hold_bodies;
    // The mask keeps the index within the 16 sprites whatever the higher bits of the lane code
    // hold.
    app_.graphics->DrawSprite(set[static_cast<size_t>(s.lane_code & 15)], s.x, s.y);
  }
  dc.SetClip(kFullRect);
}

}  // namespace tam
