// Feeds arbitrary bytes, as the song library scan's cache file, to its reader. Besides the
// sanitizers' checks it aborts when what the reader accepts does not write back to the very
// same bytes (the file is one mark, the entries and a checksum: nothing else may pass).
#include <algorithm>
#include <cstdint>

#include "fuzz_support.h"
#include "song/song_list_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tam::fuzz::Require;
  const auto entries = tam::DecodeSongListCache({data, size});
  if (!entries) return 0;
  const std::vector<uint8_t> again = tam::EncodeSongListCache(*entries);
  Require(again.size() == size && std::equal(again.begin(), again.end(), data));
  return 0;
}
