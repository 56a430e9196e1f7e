/*
 * Collects named pictures and raw files in memory. Drawings and RGBA images are quantised to the
 * set's palette, while ready-made bitmaps keep their pixels and only have their palette replaced.
 */
#include "art_set.h"

namespace tam::tools::artgen {

bool ArtSet::Add(const std::string& name, const art::RgbaImage& image,
                 const art::QuantizeOptions& options) {
  auto bitmap = art::Quantize(image, palette_.colours, options);
  if (!bitmap) return Fail(name + ": cannot quantise");
  pictures_.push_back({name, std::move(*bitmap)});
  return true;
}

bool ArtSet::Add(const std::string& name, const art::Canvas& canvas,
                 const art::QuantizeOptions& options) {
  // Checked before ToImage, so a failed drawing is reported with its own error and adds no
  // picture.
  if (!canvas.Ok()) return Fail(name + ": drawing failed: " + canvas.Error());
  return Add(name, canvas.ToImage(), options);
}

void ArtSet::AddBitmap(const std::string& name, platform::Bitmap bitmap) {
  // Pixel indices are not remapped, so they must already suit the set's colours.
  bitmap.palette = palette_.colours;
  pictures_.push_back({name, std::move(bitmap)});
}

void ArtSet::AddBitmap(const std::string& name, platform::Bitmap bitmap,
                       const platform::Palette& palette) {
  bitmap.palette = palette;
  pictures_.push_back({name, std::move(bitmap)});
}

void ArtSet::AddFile(const std::string& name, std::vector<uint8_t> bytes) {
  files_.push_back({name, std::move(bytes)});
}

// Adding doesn't check for duplicate names; the earliest match wins. The pointer refers to the
// stored element, not a copy.
const Picture* ArtSet::Find(const std::string& name) const {
  for (const auto& p : pictures_) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

}  // namespace tam::tools::artgen
