#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gfx/fit_text.h"
#include "platform/palette.h"
#include "platform/surface.h"
#include "platform/ttf_text.h"

namespace tam {

// Text alignment flags as the program passes them (left/top, right/top, centre/top).
inline constexpr int kTextAlignLeft = 0;
inline constexpr int kTextAlignRight = 2;
inline constexpr int kTextAlignCenter = 6;

// A text font drawn straight onto the drawing surface: a TrueType face drawn solid in the
// palette colour nearest to the RGB colour asked for. Besides the face asked for it keeps a
// ladder of narrower and smaller faces, so that a name fits the box a screen has for it.
class TextFont {
 public:
  // `target` answers the current drawing context, `palette` the display palette.
  TextFont(std::function<platform::Surface&()> target, std::function<const platform::Palette&()> palette);
  ~TextFont();

  // A face of `points` points (96 pixels per inch) and weight (700 and above is bold).
  bool MakeFont(const std::string& face, int points, int weight);
  // A face whose lines are `height` pixels high and whose characters are `width` pixels wide on
  // average (the glyphs are narrowed or widened to it).
  bool MakeFontSized(const std::string& face, int width, int height, int weight);

  void BeginText();
  void SetTextAlignment(int flags) { align_ = flags; }
  void SetTextClip(platform::Rect clip) { clip_ = clip; }
  // Formats at most 255 characters and draws them at (x, y) in `color` (0x00BBGGRR).
  void PrintText(int x, int y, uint32_t color, const char* format, ...) __attribute__((format(printf, 5, 6)));
  // Draws `text` (not a format) fitted to a box `max_width` pixels wide, placed and aligned at
  // (x, y) as PrintText places it; a smaller face keeps the baseline of the face asked for.
  // Answers how the text was shown.
  FittedText PrintFitted(int x, int y, uint32_t color, const std::string& text, int max_width);
  void EndText();

  // How `text` shows in a box `max_width` pixels wide: whole in the face asked for, else whole
  // in its condensed cut, else whole in the condensed cut one pixel smaller at a time down to
  // two thirds of the size (never below 9 pixels), else cut with an ellipsis in the smallest.
  FittedText Fit(const std::string& text, int max_width) const;
  // The width of a text as Fit answered it.
  int Width(const FittedText& fitted) const;
  // The pixels to the em of ladder face `face` (0 is the face asked for).
  int FacePixels(size_t face) const;
  // The faces of the ladder.
  size_t FaceCount() const { return ladder_.size(); }

  bool Valid() const { return !faces_.empty() && faces_[0] != nullptr; }
  // The width of `text` in the face asked for.
  int TextWidth(const std::string& text) const;

 private:
  struct Rung {
    platform::FaceWidth width;
    int pixels;
  };
  bool Make(const std::string& face, int pixels, bool bold, int width_percent);
  const platform::TtfFont* Face(size_t face) const;

  std::function<platform::Surface&()> target_;
  std::function<const platform::Palette&()> palette_;
  std::string face_;
  bool bold_ = false;
  int width_percent_ = 100;
  std::vector<Rung> ladder_;
  // Opened when first measured or drawn; faces_[0] is opened by Make.
  mutable std::vector<std::unique_ptr<platform::TtfFont>> faces_;
  // The screens fit the same texts to the same boxes every frame: the answers of Fit, by box
  // width and text, forgotten when the font is made again or when there are too many.
  mutable std::unordered_map<std::string, FittedText> fitted_;
  int align_ = kTextAlignLeft;
  platform::Rect clip_{0, 0, platform::kScreenWidth, platform::kScreenHeight};
  bool drawing_ = false;
};

}  // namespace tam
