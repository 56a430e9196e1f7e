/*
 * Fits one line of text into a pixel width, trying each face of a ladder before cutting anything.
 * Only when no face shows the text whole is it shortened, measured in the last one. The measuring
 * is passed in as a callback, so the search and the cut know nothing of fonts; the kit functions
 * supply the widths and draw the result.
 */
#include "gfx/fit_text.h"

#include <limits>

#include "platform/utf8_text.h"

namespace tam {

std::string FitText(const std::string& text, int max_width, const std::function<int(std::string_view)>& width,
                    std::string_view ellipsis) {
  if (width(text) <= max_width) return text;
  size_t keep = text.size();
  // Dropping one character at a time makes the first cut that fits the longest. At one pixel per
  // byte, "ab cdef" in 6 pixels gives "ab...": "ab c..." still takes 7, then the trailing space
  // goes.
  while (keep > 0) {
    keep = platform::PreviousCharacterStart(text, keep);
    std::string cut = text.substr(0, keep);
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
    cut += ellipsis;
    if (width(cut) <= max_width) return cut;
  }
  const std::string alone(ellipsis);
  return width(alone) <= max_width ? alone : std::string();
}

FittedText FitTextToFaces(const std::string& text, int max_width, size_t face_count,
                          const std::function<int(size_t face, std::string_view text)>& width,
                          std::string_view ellipsis) {
  for (size_t face = 0; face < face_count; ++face)
    if (width(face, text) <= max_width) return {face, text, true};
  // With no faces, 0 - 1 would wrap to a huge index.
  const size_t last = face_count == 0 ? 0 : face_count - 1;
  auto measure = [&](std::string_view t) { return face_count == 0 ? 0 : width(last, t); };
  std::string cut = FitText(text, max_width, measure, ellipsis);
  // Must be compared before cut is moved from below.
  const bool whole = cut == text;
  return {last, std::move(cut), whole};
}

FittedText FitKitText(const std::string& text, int max_width, std::span<const platform::KitFont* const> ladder,
                      std::string_view ellipsis) {
  return FitTextToFaces(text, max_width, ladder.size(),
                        [&](size_t face, std::string_view t) {
                          return ladder[face] ? ladder[face]->TextWidth(t) : std::numeric_limits<int>::max();
                        },
                        ellipsis);
}

namespace {

// Where the baseline of `font` lies below the point text is drawn at, for justification `v`.
int BaselineBelow(const platform::KitFont& font, platform::VerticalJustify v) {
  // A negative result puts the baseline above the point: ascent 12 and height 16 give 12, 4 and -4
  // for top, centre and bottom.
  switch (v) {
    case platform::VerticalJustify::kTop: return font.ascent;
    case platform::VerticalJustify::kCenter: return font.ascent - font.height / 2;
    case platform::VerticalJustify::kBottom: return font.ascent - font.height;
    case platform::VerticalJustify::kBaseline: return 0;
  }
  return 0;
}

}  // namespace

FittedText DrawKitTextFitted(platform::Surface& dc, std::span<const platform::KitFont* const> ladder, int x, int y,
                             const std::string& text, int max_width) {
  FittedText fitted = FitKitText(text, max_width, ladder);
  // The empty test comes first because ladder[0] does not exist then.
  if (ladder.empty() || !ladder[0] || !ladder[fitted.face]) {
    dc.DrawText(x, y, fitted.text);
    return fitted;
  }
  const platform::KitFont& asked = *ladder[0];
  const platform::KitFont& chosen = *ladder[fitted.face];
  const platform::VerticalJustify v = dc.JustifyV();
  dc.UseFont(&chosen);
  // For top justification with ascents 12 and 9, y moves down 3, so both baselines lie at y + 12.
  dc.DrawText(x, y + BaselineBelow(asked, v) - BaselineBelow(chosen, v), fitted.text);
  return fitted;
}

}  // namespace tam
