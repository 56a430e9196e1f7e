#include "sound/riff_wave.h"

#include <sys/types.h>

#include <algorithm>
#include <cstring>

#include "platform/byte_io.h"

namespace tam {

namespace {

bool ReadAt(std::FILE* file, uint64_t offset, void* out, size_t size) {
  if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, size, file) == size;
}

struct Chunk {
  uint64_t body = 0;  // offset of the chunk's first byte after its 8-byte header
  uint32_t size = 0;
};

// Walks the chunks of the RIFF body [first, end) for `id`; never beyond `end`.
std::optional<Chunk> FindChunk(std::FILE* file, uint64_t first, uint64_t end, const char* id) {
  uint64_t position = first;
  while (position + 8 <= end) {
    uint8_t header[8];
    if (!ReadAt(file, position, header, sizeof header)) return std::nullopt;
    platform::ByteReader reader({header + 4, 4});
    const uint32_t size = *reader.U32();
    if (std::memcmp(header, id, 4) == 0) return Chunk{position + 8, size};
    position += 8 + uint64_t{size} + (size & 1u);  // chunks are padded to an even size
  }
  return std::nullopt;
}

}  // namespace

std::optional<WaveLayout> ReadWaveLayout(std::FILE* file) {
  if (!file || fseeko(file, 0, SEEK_END) != 0) return std::nullopt;
  const off_t end_offset = ftello(file);
  if (end_offset < 12) return std::nullopt;
  const uint64_t file_size = static_cast<uint64_t>(end_offset);

  uint8_t riff[12];
  if (!ReadAt(file, 0, riff, sizeof riff)) return std::nullopt;
  if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return std::nullopt;
  platform::ByteReader riff_reader({riff + 4, 4});
  // A RIFF size larger than the file (a truncated file) is cut at the file's end.
  const uint64_t riff_end = std::min<uint64_t>(8 + uint64_t{*riff_reader.U32()}, file_size);

  const auto fmt = FindChunk(file, 12, riff_end, "fmt ");
  if (!fmt || fmt->size < 16 || fmt->body + fmt->size > file_size) return std::nullopt;
  uint8_t fmt_bytes[16];
  if (!ReadAt(file, fmt->body, fmt_bytes, sizeof fmt_bytes)) return std::nullopt;
  platform::ByteReader reader(fmt_bytes);
  WaveLayout layout;
  layout.format.format_tag = *reader.U16();
  layout.format.channels = *reader.U16();
  layout.format.samples_per_sec = *reader.U32();
  layout.format.avg_bytes_per_sec = *reader.U32();
  layout.format.block_align = *reader.U16();
  layout.format.bits_per_sample = *reader.U16();

  const auto data = FindChunk(file, 12, riff_end, "data");
  if (!data) return std::nullopt;
  layout.data_start = data->body;
  layout.data_size = data->size;
  layout.data_in_file = std::min<uint64_t>(data->size, file_size - std::min(file_size, data->body));
  return layout;
}

}  // namespace tam
