/*
 * Draws the credits page again on each frame, in two text systems: kit-font lines take a palette
 * index, while the table rows take an RGB value looked up from the display's palette. Enter must
 * come first, since it makes the background sprite and installs the palette that both rely on.
 */
#include "stages/credit_stage.h"

#include "shell/app.h"
#include "stages/credit_table.h"

namespace tam {

bool CreditStage::Create() {
  text_color_ = kTextColor;
  return true;
}

void CreditStage::Enter() {
  app_.graphics->Empty();
  platform::Bitmap background = app_.LoadPackBitmap("bgcredit.bmp");
  // Copied before the bitmap is moved into the sprite, since the display needs it afterwards.
  const platform::Palette palette = background.palette;
  background_ = app_.graphics->AddOpaque(std::move(background));
  app_.display->SetPalette(palette);
  app_.display->RealizePalette(platform::RetraceWait::kNo);
  bgm_.Load(ProgramFile("Common/wav/Credit_bgm.wav"), true, true);
  bgm_.Play();
  BeginFadeIn();
  TamStage::Enter();
}

void CreditStage::Draw() {
  if (fading_in_) StepFadeIn(5000, 15);
  platform::Surface& dc = app_.Dc();
  app_.graphics->DrawSprite(background_, 0, 0);

  app_.UseKitFont(KitFontId::kEngOnly8);
  dc.SetColor(static_cast<uint8_t>(text_color_));
  dc.SetTextJustify(platform::HorizontalJustify::kLeft, platform::VerticalJustify::kBottom);
  dc.DrawText(0, 478, std::string("Tambala ") + app_.edition.version_text + " for Linux");

  const platform::Palette& shown = app_.display->GetPalette();
  auto rgb = [&](uint8_t index) {
    const platform::PaletteEntry& e = shown[index];
    // Red goes in the low byte: red 255, green 128, blue 0 gives 0x0080FF.
    return uint32_t{e.red} | (uint32_t{e.green} << 8) | (uint32_t{e.blue} << 16);
  };
  const uint32_t heading = rgb(kHeadingColor);
  const uint32_t text = rgb(kTextColor);
  TextFont& font = *app_.small_font;
  font.BeginText();
  // Rows start 19 pixels under the heading and lie 16 apart: the first block's seven run from 89
  // to 185, the second's ten from 249 to 393, so added rows move toward the heading at 230 or the
  // thanks at 430.
  auto block = [&](const char* title, int heading_y, const auto& rows) {
    font.SetTextAlignment(kTextAlignRight);
    font.PrintText(474, heading_y, heading, "%s", title);
    int y = heading_y + 19;
    for (const credits::CreditRow& row : rows) {
      font.SetTextAlignment(kTextAlignLeft);
      font.PrintText(146, y, text, "%s", row.role);
      font.SetTextAlignment(kTextAlignRight);
      font.PrintText(474, y, text, "%s", row.name);
      y += 16;
    }
  };
  block(credits::kHeading1, 70, credits::kBlock1);
  block(credits::kHeading2, 230, credits::kBlock2);
  font.EndText();

  app_.UseKitFont(KitFontId::kEngOnly8);
  dc.SetColor(static_cast<uint8_t>(text_color_));
  dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kCenter);
  dc.DrawText(320, 430, credits::kSpecialThanks);
  dc.DrawText(320, 440, credits::kThanksLine);
  app_.display->Flip(platform::RetraceWait::kYes);
}

StageId CreditStage::OnKeyDown(uint32_t) { return STAGE_MAIN_MENU; }

StageId CreditStage::OnMouseDown(const platform::InputEvent&) { return STAGE_MAIN_MENU; }

}  // namespace tam
