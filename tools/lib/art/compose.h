#pragma once
#include "art/rgba_image.h"

namespace tam::tools::art {

// The part (x, y, w, h) of `overlay` composed over the same part of `base` (both in one
// coordinate frame, `base` opaque), with the overlay's own alpha kept as coverage: so a
// picture that is drawn with a transparent key over `base` shows exactly the composed colours
// where the overlay covers it. Pixels outside either image count as transparent black.
RgbaImage ComposeOverCropped(const RgbaImage& base, const RgbaImage& overlay, int x, int y, int w,
                             int h);

// The part (x, y, w, h) of `image`; pixels outside it are transparent black.
RgbaImage Crop(const RgbaImage& image, int x, int y, int w, int h);

}  // namespace tam::tools::art
