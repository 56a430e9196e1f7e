#pragma once
#include <cairo.h>

#include <memory>
#include <string>

#include "art/rgba_image.h"

namespace tam::tools::art {

// An ARGB drawing surface with its cairo context; owns both. Starts fully transparent.
class Canvas {
 public:
  Canvas(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  cairo_t* Cr() const { return cr_.get(); }
  cairo_surface_t* Surface() const { return surface_.get(); }

  // True while neither the surface nor the context has recorded an error.
  bool Ok() const;
  // Cairo's description of the first error, or an empty text.
  std::string Error() const;

  // Clears to fully transparent.
  void Clear();
  // Paints `other` with its top-left at (x, y), over what is there, with an overall opacity.
  void Draw(const Canvas& other, double x = 0, double y = 0, double opacity = 1.0);
  // The pixels as straight RGBA (cairo keeps them premultiplied).
  RgbaImage ToImage() const;

 private:
  struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  };
  struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
  };
  int width_;
  int height_;
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface_;
  std::unique_ptr<cairo_t, ContextDeleter> cr_;
};

// Makes a canvas showing `image` (straight RGBA), e.g. to compose previews.
Canvas CanvasFromImage(const RgbaImage& image);

}  // namespace tam::tools::art
