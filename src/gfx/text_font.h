#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/palette.h"
#include "platform/surface.h"
#include "platform/ttf_text.h"

namespace tam {

// Text alignment flags as the program passes them (left/top, right/top, centre/top).
inline constexpr int kTextAlignLeft = 0;
inline constexpr int kTextAlignRight = 2;
inline constexpr int kTextAlignCenter = 6;

// A text font drawn straight onto the drawing surface: a TrueType face drawn solid in the
// palette colour nearest to the RGB colour asked for.
class TextFont {
 public:
  // `target` answers the current drawing context, `palette` the display palette.
  TextFont(std::function<platform::Surface&()> target, std::function<const platform::Palette&()> palette);

  // A face of `points` points (96 pixels per inch) and weight (700 and above is bold).
  bool MakeFont(const std::string& face, int points, int weight);
  // A face with the cell height given in pixels (the width is the face's own).
  bool MakeFontSized(const std::string& face, int width, int height, int weight);

  void BeginText();
  void SetTextAlignment(int flags) { align_ = flags; }
  void SetTextClip(platform::Rect clip) { clip_ = clip; }
  // Formats at most 255 characters and draws them at (x, y) in `color` (0x00BBGGRR).
  void PrintText(int x, int y, uint32_t color, const char* format, ...) __attribute__((format(printf, 5, 6)));
  void EndText();

  bool Valid() const { return font_ != nullptr; }
  int TextWidth(const std::string& text) const { return font_ ? font_->TextWidth(text) : 0; }

 private:
  std::function<platform::Surface&()> target_;
  std::function<const platform::Palette&()> palette_;
  std::unique_ptr<platform::TtfFont> font_;
  int align_ = kTextAlignLeft;
  platform::Rect clip_{0, 0, platform::kScreenWidth, platform::kScreenHeight};
  bool drawing_ = false;
};

}  // namespace tam
