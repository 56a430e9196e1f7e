#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/bitmap.h"
#include "platform/kit_font.h"

namespace tam::platform {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

// Left and top inclusive, right and bottom exclusive.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool Contains(int x, int y) const { return left <= x && x < right && top <= y && y < bottom; }
  bool operator==(const Rect&) const = default;
};

enum class HorizontalJustify { kLeft, kCenter, kRight };
enum class VerticalJustify { kTop, kCenter, kBottom, kBaseline };

// The run-length transparent form of a bitmap: per row, runs of (skip, count, pixels).
struct RleBitmap {
  int width = 0;
  int height = 0;
  // Per row: a list of (start x, length) runs into `pixels`, which holds only opaque pixels.
  struct Run {
    uint16_t x;
    uint16_t length;
    uint32_t offset;
  };
  std::vector<uint32_t> row_starts;  // index of the first run of each row, plus one end entry
  std::vector<Run> runs;
  std::vector<uint8_t> pixels;
};
RleBitmap MakeRleBitmap(const Bitmap& bitmap, uint8_t transparent);

// An 8-bit drawing context: the kit's drawing operations on one page or memory buffer.
// Every operation clips to the clip rectangle (the whole surface by default).
class Surface {
 public:
  Surface(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  uint8_t* Pixels() { return pixels_.data(); }
  const uint8_t* Pixels() const { return pixels_.data(); }
  uint8_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

  void SetClip(Rect clip);  // clipped to the surface; (0,0)-(w,h) restores the whole surface
  Rect Clip() const { return clip_; }
  void SetColor(uint8_t color) { color_ = color; }
  uint8_t Color() const { return color_; }
  void SetBackColor(uint8_t color) { back_color_ = color; }
  uint8_t BackColor() const { return back_color_; }
  void SetPenSize(int width, int height);

  // Fills [left,right) x [top,bottom) in the current colour.
  void FillRect(Rect rect);
  // Fills the whole surface (not clipped) with the background colour.
  void Clear();
  // The outline of `rect` in the current colour, each side as thick as the pen, drawn inside.
  void FrameRect(Rect rect);
  // Copies pixel values of the bitmap (or of a section of it) to (x, y).
  void PutBitmap(const Bitmap& bitmap, int x, int y);
  void PutBitmapSection(const Bitmap& bitmap, Rect section, int x, int y);
  // As PutBitmap, skipping pixels of the transparent colour.
  void PutBitmapTransparent(const Bitmap& bitmap, int x, int y, uint8_t transparent);
  void PutRle(const RleBitmap& rle, int x, int y);
  // A new bitmap holding the pixels of the area (clipped to the surface), with `palette`.
  Bitmap CopyArea(Rect area, const Palette& palette) const;

  // Kit text: a selected bitmap font, justification, drawn in the current colour.
  void UseFont(const KitFont* font) { if (font) font_ = font; }
  const KitFont* Font() const { return font_; }
  void SetTextJustify(HorizontalJustify h, VerticalJustify v) { justify_h_ = h; justify_v_ = v; }
  HorizontalJustify JustifyH() const { return justify_h_; }
  VerticalJustify JustifyV() const { return justify_v_; }
  void DrawText(int x, int y, std::string_view text);

 private:
  bool ClipBlit(int& x, int& y, int& src_x, int& src_y, int& w, int& h) const;

  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
  Rect clip_;
  uint8_t color_ = 0;
  uint8_t back_color_ = 0;
  int pen_width_ = 1;
  int pen_height_ = 1;
  const KitFont* font_ = nullptr;
  HorizontalJustify justify_h_ = HorizontalJustify::kLeft;
  VerticalJustify justify_v_ = VerticalJustify::kTop;
};

}  // namespace tam::platform
