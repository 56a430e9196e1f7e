/*
 * Draws on an 8-bit page of one byte per pixel, stored row by row without padding, so pixel (x, y)
 * sits at y * width_ + x. Drawing calls first cut their area to clip_ and then write whole spans
 * or single pixels. Since clip_ never reaches outside the surface, those writes need no further
 * bounds check. Clear and CopyArea ignore the clip. Colour, pen, font and justification are state
 * that stays set between calls.
 */
#include "platform/surface.h"

#include <algorithm>
#include <cstring>

namespace tam::platform {

// Scans each row by turns over transparent and opaque pixels, storing a run per opaque stretch.
// With transparent 0, the row 0 0 5 6 0 7 gives the runs {x 2, length 2, offset 0} and {x 5,
// length 1, offset 2}, and pixels 5 6 7.
RleBitmap MakeRleBitmap(const Bitmap& bitmap, uint8_t transparent) {
  RleBitmap rle;
  rle.width = bitmap.width;
  rle.height = bitmap.height;
  for (int y = 0; y < bitmap.height; ++y) {
    rle.row_starts.push_back(static_cast<uint32_t>(rle.runs.size()));
    const uint8_t* row = bitmap.Row(y);
    int x = 0;
    while (x < bitmap.width) {
      while (x < bitmap.width && row[x] == transparent) ++x;
      const int start = x;
      while (x < bitmap.width && row[x] != transparent) ++x;
      // Transparent pixels at the end of a row leave start == x == width, which must not become an
      // empty run.
      if (x > start) {
        rle.runs.push_back(RleBitmap::Run{static_cast<uint16_t>(start), static_cast<uint16_t>(x - start),
                                          static_cast<uint32_t>(rle.pixels.size())});
        rle.pixels.insert(rle.pixels.end(), row + start, row + x);
      }
    }
  }
  // The extra end entry lets PutRle read row_starts[row + 1] for the last row too.
  rle.row_starts.push_back(static_cast<uint32_t>(rle.runs.size()));
  return rle;
}

Surface::Surface(int width, int height)
    : width_(width), height_(height),
      pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), 0),
      clip_{0, 0, width, height} {}

// Left and top are settled first because they are the lower limits for right and bottom. An
// inverted or outside rectangle thus becomes an empty clip: on a 640 wide surface, 700 to 800
// becomes 640 to 640.
void Surface::SetClip(Rect clip) {
  clip_.left = std::clamp(clip.left, 0, width_);
  clip_.top = std::clamp(clip.top, 0, height_);
  clip_.right = std::clamp(clip.right, clip_.left, width_);
  clip_.bottom = std::clamp(clip.bottom, clip_.top, height_);
}

void Surface::SetPenSize(int width, int height) {
  pen_width_ = std::max(1, width);
  pen_height_ = std::max(1, height);
}

void Surface::FillRect(Rect rect) {
  const int left = std::max(rect.left, clip_.left);
  const int right = std::min(rect.right, clip_.right);
  const int top = std::max(rect.top, clip_.top);
  const int bottom = std::min(rect.bottom, clip_.bottom);
  // Without this return a negative width would reach memset as a huge size_t.
  if (left >= right || top >= bottom) return;
  for (int y = top; y < bottom; ++y)
    std::memset(pixels_.data() + static_cast<size_t>(y) * width_ + left, color_, right - left);
}

void Surface::Clear() { std::fill(pixels_.begin(), pixels_.end(), back_color_); }

// Draws four filled strips that overlap at the corners. The min and max keep a thick pen inside
// the rectangle: with a pen height of 3 and rows 0 to 4, the top strip covers 0 to 3 and the
// bottom one 1 to 4.
void Surface::FrameRect(Rect r) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  FillRect({r.left, r.top, r.right, std::min(r.bottom, r.top + pen_height_)});
  FillRect({r.left, std::max(r.top, r.bottom - pen_height_), r.right, r.bottom});
  FillRect({r.left, r.top, std::min(r.right, r.left + pen_width_), r.bottom});
  FillRect({std::max(r.left, r.right - pen_width_), r.top, r.right, r.bottom});
}

// Trims a copy in place and answers whether anything is left to draw. Cutting at the left or top
// moves the source by the same amount: with the clip starting at 10, x = 4 and w = 20 become x =
// 10, src_x + 6 and w = 14. The right and bottom cuts come after, as they use the moved x and y.
bool Surface::ClipBlit(int& x, int& y, int& src_x, int& src_y, int& w, int& h) const {
  if (x < clip_.left) { const int d = clip_.left - x; src_x += d; w -= d; x = clip_.left; }
  if (y < clip_.top) { const int d = clip_.top - y; src_y += d; h -= d; y = clip_.top; }
  if (x + w > clip_.right) w = clip_.right - x;
  if (y + h > clip_.bottom) h = clip_.bottom - y;
  return w > 0 && h > 0;
}

void Surface::PutBitmap(const Bitmap& bitmap, int x, int y) {
  PutBitmapSection(bitmap, {0, 0, bitmap.width, bitmap.height}, x, y);
}

// The section is first cut to the bitmap so that no row is read outside it; (x, y) is where the
// corner of the cut section lands. A section wholly outside gives a width or height of zero or
// less, which ClipBlit rejects.
void Surface::PutBitmapSection(const Bitmap& bitmap, Rect section, int x, int y) {
  section.left = std::max(section.left, 0);
  section.top = std::max(section.top, 0);
  section.right = std::min(section.right, bitmap.width);
  section.bottom = std::min(section.bottom, bitmap.height);
  int src_x = section.left, src_y = section.top;
  int w = section.right - section.left, h = section.bottom - section.top;
  if (!ClipBlit(x, y, src_x, src_y, w, h)) return;
  for (int row = 0; row < h; ++row)
    std::memcpy(pixels_.data() + static_cast<size_t>(y + row) * width_ + x,
                bitmap.Row(src_y + row) + src_x, static_cast<size_t>(w));
}

void Surface::PutBitmapTransparent(const Bitmap& bitmap, int x, int y, uint8_t transparent) {
  int src_x = 0, src_y = 0, w = bitmap.width, h = bitmap.height;
  if (!ClipBlit(x, y, src_x, src_y, w, h)) return;
  for (int row = 0; row < h; ++row) {
    const uint8_t* src = bitmap.Row(src_y + row) + src_x;
    uint8_t* dst = pixels_.data() + static_cast<size_t>(y + row) * width_ + x;
    for (int i = 0; i < w; ++i)
      if (src[i] != transparent) dst[i] = src[i];
  }
}

// Rows are clipped before the loop, so row stays within row_starts. Runs are then clipped one by
// one, without looking at transparent pixels again.
void Surface::PutRle(const RleBitmap& rle, int x, int y) {
  const int top = std::max(y, clip_.top);
  const int bottom = std::min(y + rle.height, clip_.bottom);
  for (int dy = top; dy < bottom; ++dy) {
    const int row = dy - y;
    uint8_t* dst_row = pixels_.data() + static_cast<size_t>(dy) * width_;
    for (uint32_t r = rle.row_starts[row]; r < rle.row_starts[row + 1]; ++r) {
      const RleBitmap::Run& run = rle.runs[r];
      int start = x + run.x;
      int end = start + run.length;
      const uint8_t* src = rle.pixels.data() + run.offset;
      // end was computed before start moves, so it still marks the true end of the run. With x =
      // -3, run.x = 1, length 5 and the clip at 0, start goes from -2 to 0, src skips 2 pixels and
      // 3 are copied.
      if (start < clip_.left) { src += clip_.left - start; start = clip_.left; }
      end = std::min(end, clip_.right);
      if (start < end) std::memcpy(dst_row + start, src, static_cast<size_t>(end - start));
    }
  }
}

// An area outside the surface, or an inverted one, gives a bitmap with zero width or height.
Bitmap Surface::CopyArea(Rect area, const Palette& palette) const {
  area.left = std::clamp(area.left, 0, width_);
  area.right = std::clamp(area.right, area.left, width_);
  area.top = std::clamp(area.top, 0, height_);
  area.bottom = std::clamp(area.bottom, area.top, height_);
  Bitmap out(area.right - area.left, area.bottom - area.top);
  out.palette = palette;
  for (int y = 0; y < out.height; ++y)
    std::memcpy(out.Row(y), pixels_.data() + static_cast<size_t>(area.top + y) * width_ + area.left,
                static_cast<size_t>(out.width));
  return out;
}

// Shifts (x, y) to the top left corner of the text, then paints glyph by glyph, leaving the
// background as it is. Centred text 50 wide at x = 100 starts at 75. Without a font nothing is
// drawn.
void Surface::DrawText(int x, int y, std::string_view text) {
  if (!font_) return;
  const int width = font_->TextWidth(text);
  if (justify_h_ == HorizontalJustify::kCenter) x -= width / 2;
  else if (justify_h_ == HorizontalJustify::kRight) x -= width;
  switch (justify_v_) {
    case VerticalJustify::kTop: break;
    case VerticalJustify::kCenter: y -= font_->height / 2; break;
    case VerticalJustify::kBottom: y -= font_->height; break;
    case VerticalJustify::kBaseline: y -= font_->ascent; break;
  }
  const KitGlyph* space = font_->Glyph(' ');
  for (unsigned char c : text) {
    const KitGlyph* glyph = font_->Glyph(c);
    if (!glyph) {
      // A character the font lacks leaves a gap as wide as a space, or none if the font has no
      // space either.
      x += space ? space->advance : 0;
      continue;
    }
    for (int gy = 0; gy < font_->height; ++gy) {
      const int py = y + gy;
      if (py < clip_.top || py >= clip_.bottom) continue;
      for (int gx = 0; gx < glyph->width; ++gx) {
        const int px = x + gx;
        if (px < clip_.left || px >= clip_.right) continue;
        if (font_->GlyphPixel(*glyph, gx, gy)) pixels_[static_cast<size_t>(py) * width_ + px] = color_;
      }
    }
    x += glyph->advance;
  }
}

}  // namespace tam::platform
