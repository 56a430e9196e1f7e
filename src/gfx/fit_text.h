#pragma once
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/kit_font.h"
#include "platform/surface.h"

namespace tam {

// The ellipsis that ends a text cut to its box.
inline constexpr std::string_view kTextEllipsis = "\xE2\x80\xA6";

// `text` as it fits a field `max_width` pixels wide when measured by `width`: unchanged when it
// fits, otherwise cut after a whole character (never inside a UTF-8 sequence, never between a
// letter and its accent) and ended with `ellipsis`, so that the whole of it stays inside the
// field; "" when not even the ellipsis fits.
std::string FitText(const std::string& text, int max_width, const std::function<int(std::string_view)>& width,
                    std::string_view ellipsis = "...");

// A text as a box shows it: in which face of a ladder, and whether whole or cut.
struct FittedText {
  size_t face = 0;    // index into the ladder of faces
  std::string text;   // the whole text, or its beginning ended with the ellipsis
  bool whole = true;  // false when even the last face needed the ellipsis
};

// How `text` fits a box `max_width` pixels wide in a ladder of `face_count` faces, ordered from
// the face the screen asks for to the narrowest and smallest it allows: the first face that
// shows the whole text, else the last face with the text cut by FitText. `width(face, text)`
// measures a text in a face. With no faces, face 0 and the cut of a zero-width measure.
FittedText FitTextToFaces(const std::string& text, int max_width, size_t face_count,
                          const std::function<int(size_t face, std::string_view text)>& width,
                          std::string_view ellipsis = kTextEllipsis);

// FitTextToFaces over bitmap fonts of the kit (missing fonts, null, are skipped as too wide).
FittedText FitKitText(const std::string& text, int max_width, std::span<const platform::KitFont* const> ladder,
                      std::string_view ellipsis = "...");

// Draws `text` on `dc` at (x, y) with the surface's justification and colour, in the first kit
// font of `ladder` that shows it whole inside `max_width` pixels (else cut in the last): a
// smaller font keeps the baseline the first would have. Leaves the chosen font selected.
FittedText DrawKitTextFitted(platform::Surface& dc, std::span<const platform::KitFont* const> ladder, int x, int y,
                             const std::string& text, int max_width);

}  // namespace tam
