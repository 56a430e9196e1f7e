// Feeds arbitrary bytes to the 8-bit bitmap reader. Besides the sanitizers' checks it aborts when
// a picture it accepts breaks its promises (sizes in range, one index a pixel) or does not read
// back the same after our own writer has written it.
#include <cstdint>

#include "fuzz_support.h"
#include "platform/bmp_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tam::fuzz::Require;
  const auto bitmap = tam::platform::ReadBmp({data, size});
  if (!bitmap) return 0;
  Require(bitmap->width > 0 && bitmap->height > 0 && bitmap->width <= 16384 && bitmap->height <= 16384);
  Require(bitmap->pixels.size() == static_cast<size_t>(bitmap->width) * bitmap->height);
  const auto again = tam::platform::ReadBmp(tam::platform::EncodeBmp(*bitmap));
  Require(again && again->width == bitmap->width && again->height == bitmap->height);
  Require(again->pixels == bitmap->pixels && again->palette == bitmap->palette);
  return 0;
}
