#pragma once
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/kit_font.h"

namespace tam::tools {

struct PreviewFont {
  std::string name;
  const platform::KitFont* font = nullptr;
};

// Draws sample lines of each font (the whole character set and a sentence) with the kit's
// text drawing, light on a dark game-like background, the cell of each line outlined faintly,
// enlarged `scale` times with square pixels, and writes it as a PNG file.
Status WriteFontPreview(const std::vector<PreviewFont>& fonts, int scale, const std::string& path);

}  // namespace tam::tools
