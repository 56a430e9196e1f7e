// Feeds arbitrary bytes, as an open file, to the WAVE header reader. Besides the sanitizers'
// checks it aborts when a layout it accepts points outside the file.
#include <cstdint>
#include <cstdio>

#include "fuzz_support.h"
#include "sound/riff_wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tam::fuzz::Require;
  if (size == 0) return 0;  // fmemopen takes no empty buffer
  std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return 0;
  const auto layout = tam::ReadWaveLayout(file);
  std::fclose(file);
  if (!layout) return 0;
  Require(size >= 12 + 8 + 16 + 8);  // the RIFF head, a whole fmt chunk and a data chunk's head
  Require(layout->data_start >= 20 && layout->data_start <= size);
  Require(layout->data_in_file <= layout->data_size);
  Require(layout->data_start + layout->data_in_file <= size);
  return 0;
}
