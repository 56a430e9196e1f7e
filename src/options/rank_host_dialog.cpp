/*
 * Edits a private copy of the ranking server address and writes it to the settings only once it
 * parses. Prepare refills the copy at each opening, keys and buttons change it, and Draw works out
 * the visible text and the note anew on each call. Accept alone changes the setting; its result
 * passes straight back through the key and mouse handlers, where true closes the dialog.
 */
#include "options/rank_host_dialog.h"

#include <cstdio>

#include "results/rank_host.h"
#include "shell/app.h"

namespace tam {
namespace {

// The refusal's ink: a warm red that reads on the dark field.
constexpr uint8_t kRefusedRed = 0xff, kRefusedGreen = 0x70, kRefusedBlue = 0x50;
// The note's ink when it names the server.
constexpr uint8_t kNoteRed = 0xd8, kNoteGreen = 0xb8, kNoteBlue = 0x88;

std::string Trimmed(const std::string& text) {
  // Only spaces are cut. The npos test must come before substr, which throws on a start past the
  // end; "  ab " gives begin 2, last 3 and so length 2.
  const size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

}  // namespace

const std::array<platform::Rect, VDLgRankHost::kButtonCount> VDLgRankHost::kButtons = {{
    {176, 410, 269, 437}, {274, 410, 367, 437}, {373, 410, 466, 437}}};

void VDLgRankHost::Prepare() {
  text_ = app_.settings.rank_host;
  refused_ = false;
  hovered_ = -1;
  focus_ = -1;
  if (!loaded_) {
    background_ = app_.graphics->AddOpaque(app_.LoadPackBitmap("option_rank.bmp"));
    for (size_t i = 0; i < highlights_.size(); ++i) {
      char name[48];
      // The numbers 0 to 2 follow the Button enum, as kButtons does, so one index from HitTest
      // picks both the rectangle and its highlight.
      std::snprintf(name, sizeof name, "option_rank_btn%zu.bmp", i);
      highlights_[i] = app_.graphics->AddTransparent(app_.LoadPackBitmap(name), 0);
    }
  }
  loaded_ = true;
}

std::string VDLgRankHost::Note() const {
  if (refused_) return kRefusedNote;
  const std::string text = Trimmed(text_);
  if (text.empty()) return kEmptyNote;
  const auto host = ParseRankHost(text);
  // A half-typed address gives an empty line, not the refusal, which waits for Accept.
  return host ? "Server name: " + host->name : "";
}

std::string VDLgRankHost::VisibleText() const {
  const platform::KitFont* font = app_.KitFontLadder(KitFontId::kEngOnly8).front();
  // 388 pixels less 6 leaves 382 for the text: Draw starts it 3 pixels in, and 3 stay free on the
  // right.
  const int room = kField.right - kField.left - 6;
  std::string shown = text_ + "_";
  if (!font || font->TextWidth(shown) <= room) return shown;
  // The end stays in sight, as the caret is there.
  size_t start = 0;
  while (start < text_.size() && font->TextWidth(".." + text_.substr(start) + "_") > room) ++start;
  return ".." + text_.substr(start) + "_";
}

void VDLgRankHost::Draw() {
  DrawFrame(highlights_.data(), kButtons.data(), kButtonCount, hovered_);
  platform::Surface& dc = app_.Dc();
  app_.UseKitFont(KitFontId::kEngOnly8);
  dc.SetTextJustify(platform::HorizontalJustify::kLeft, platform::VerticalJustify::kTop);
  dc.SetColor(kTextColor);
  dc.DrawText(kField.left + 3, kField.top + 5, VisibleText());
  const platform::Palette& palette = app_.display->GetPalette();
  dc.SetColor(refused_ ? platform::NearestPaletteIndex(palette, kRefusedRed, kRefusedGreen, kRefusedBlue, 1)
                       : platform::NearestPaletteIndex(palette, kNoteRed, kNoteGreen, kNoteBlue, 1));
  DrawKitTextFitted(dc, app_.KitFontLadder(KitFontId::kEngOnly8), kNote.left + 1, kNote.top + 2, Note(),
                    kNote.right - kNote.left - 2);
}

bool VDLgRankHost::Accept() {
  const std::string text = Trimmed(text_);
  if (text.empty()) {
    app_.settings.rank_host.clear();
    return true;
  }
  const auto host = ParseRankHost(text);
  if (!host) {
    refused_ = true;
    return false;
  }
  // The parser's form is stored, not the typed text, so the next Prepare shows that form.
  app_.settings.rank_host = host->base_url;
  return true;
}

bool VDLgRankHost::OnKeyDown(uint32_t message) {
  switch (message) {
    case dialog_key::kEnter: return Accept();
    case dialog_key::kEscape: return true;
    case kBackspace:
      if (!text_.empty()) text_.pop_back();
      refused_ = false;
      return false;
    default: break;
  }
  const int c = static_cast<int>(message & 0xFF);
  // The low byte is the character: 0x1E61 gives 0x61, 'a'. Arrow keys carry 0 there and a space
  // fails the first test, so neither is added.
  if (c > ' ' && c < 0x7F && text_.size() < kRankHostMaxLength) {
    text_.push_back(static_cast<char>(c));
    refused_ = false;
  }
  return false;
}

bool VDLgRankHost::OnMouseDown(const platform::InputEvent& event) {
  switch (HitTest(kButtons.data(), kButtonCount, event.x, event.y)) {
    case kCancel: sounds_.click.Play(); return true;
    case kClear:
      sounds_.click.Play();
      // Only the copy is emptied; the setting is cleared when Accept later sees the empty text.
      text_.clear();
      refused_ = false;
      return false;
    case kOk: sounds_.click.Play(); return Accept();
    default: return false;
  }
}

void VDLgRankHost::OnMouseMove(const platform::InputEvent& event) {
  Hover(hovered_, HitTest(kButtons.data(), kButtonCount, event.x, event.y));
}

}  // namespace tam
