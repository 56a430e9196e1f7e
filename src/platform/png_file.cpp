/*
 * Builds a complete PNG in memory and hands it to WriteFileAtomically in one piece. WritePngFile
 * appends the signature and then the IHDR, PLTE, IDAT and IEND chunks, each framed by Chunk. An
 * empty bitmap or a failed compression returns false before the file is touched.
 */
#include "platform/png_file.h"

#include <zlib.h>

#include <vector>

#include "platform/byte_io.h"

namespace tam::platform {
namespace {

void PutU32Big(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutU32Big(out, static_cast<uint32_t>(data.size()));
  // The CRC covers the type and the data but not the length. Its start is kept as an offset
  // because a pointer would go stale when the inserts reallocate.
  const size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + type_at, static_cast<uInt>(4 + data.size()));
  PutU32Big(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool WritePngFile(const std::string& path, const Bitmap& bitmap) {
  if (bitmap.Empty()) return false;
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutU32Big(header, static_cast<uint32_t>(bitmap.width));
  PutU32Big(header, static_cast<uint32_t>(bitmap.height));
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8-bit indexed, no interlace
  Chunk(out, "IHDR", header);
  std::vector<uint8_t> palette;
  for (const auto& e : bitmap.palette) palette.insert(palette.end(), {e.red, e.green, e.blue});
  Chunk(out, "PLTE", palette);
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(bitmap.width + 1) * bitmap.height);
  for (int y = 0; y < bitmap.height; ++y) {
    // Each row starts with its filter type; 0 says that the pixels follow unfiltered.
    raw.push_back(0);
    raw.insert(raw.end(), bitmap.Row(y), bitmap.Row(y) + bitmap.width);
  }
  // This is the worst-case size; compress2 replaces it with the real length, to which the buffer
  // is then cut.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return false;
  packed.resize(packed_size);
  Chunk(out, "IDAT", packed);
  Chunk(out, "IEND", {});
  return WriteFileAtomically(path, out);
}

}  // namespace tam::platform
