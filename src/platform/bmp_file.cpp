/*
 * Converts between 8-bit Windows bitmap files and Bitmap, whose rows run top-down. Reading checks
 * the headers and limits the size before any pixel memory is allocated, then gathers the rows in
 * file order, either directly or through the RLE8 decoder, and finally copies them into top-down
 * order. Writing produces one fixed layout: uncompressed, bottom-up and with a full colour table.
 * The file functions only add disk access around the in-memory ones.
 */
#include "platform/bmp_file.h"

#include <algorithm>

#include "platform/byte_io.h"

namespace tam::platform {
namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr int kMaxSide = 16384;
// An RLE8 stream can describe a picture far larger than itself; no picture of the program comes
// near this many pixels (16 MiB for the indexes).
constexpr int64_t kMaxPixels = int64_t{4096} * 4096;

// Decodes RLE8 into a bottom-up index buffer; a damaged stream stops where it breaks.
void DecodeRle8(ByteReader& in, int width, int height, std::vector<uint8_t>& bottom_up) {
  int x = 0, y = 0;
  // A delta can move y past the last row; this test then ends the decoding before anything is
  // written there.
  while (y < height) {
    auto count = in.U8();
    auto value = in.U8();
    if (!count || !value) return;
    if (*count > 0) {
      // A run does not wrap: pixels beyond the right edge are dropped, and the next row begins
      // only at an end-of-line or delta escape.
      for (int i = 0; i < *count && x < width; ++i) bottom_up[static_cast<size_t>(y) * width + x++] = *value;
      continue;
    }
    switch (*value) {
      case 0: x = 0; ++y; break;          // end of line
      case 1: return;                     // end of bitmap
      case 2: {                           // delta
        auto dx = in.U8();
        auto dy = in.U8();
        if (!dx || !dy) return;
        x += *dx;
        y += *dy;
        break;
      }
      default: {                          // absolute run, padded to a word
        const int n = *value;
        for (int i = 0; i < n; ++i) {
          auto v = in.U8();
          if (!v) return;
          // x keeps counting past the edge while the bytes are still consumed, so the stream stays
          // in step.
          if (x < width && y < height) bottom_up[static_cast<size_t>(y) * width + x] = *v;
          ++x;
        }
        // A run of 3 indexes is followed by one filler byte, a run of 4 by none.
        if (n & 1) in.Skip(1);
        break;
      }
    }
  }
}

}  // namespace

// Fields are read in file order, so each Skip must match the fields it passes over. The many
// optionals are tested together before their first use.
std::optional<Bitmap> ReadBmp(std::span<const uint8_t> bytes) {
  ByteReader in(bytes);
  auto magic = in.U16();
  if (!magic || *magic != 0x4D42) return std::nullopt;
  // The stored file size and the reserved fields are ignored; the real length of `bytes` sets the
  // bounds.
  in.Skip(8);
  auto data_offset = in.U32();
  auto header_size = in.U32();
  // 40 bytes is the smallest header that contains all the fields read below.
  if (!data_offset || !header_size || *header_size < 40) return std::nullopt;
  auto width_raw = in.U32();
  auto height_raw = in.U32();
  auto planes = in.U16();
  auto bits = in.U16();
  auto compression = in.U32();
  in.Skip(12);
  auto colours_used = in.U32();
  if (!width_raw || !height_raw || !planes || !bits || !compression || !colours_used) return std::nullopt;
  if (*bits != 8) return std::nullopt;
  // The sizes are signed; a negative height (top-down rows) is negated in 64 bits, where even
  // the most negative 32-bit value has a positive counterpart.
  const int64_t width = static_cast<int32_t>(*width_raw);
  const int64_t signed_height = static_cast<int32_t>(*height_raw);
  const bool top_down = signed_height < 0;
  const int64_t height_64 = top_down ? -signed_height : signed_height;
  // Each side is limited first, so the product cannot overflow. 16384 x 1024 is exactly the limit
  // and passes; 16384 x 1025 is refused.
  if (width <= 0 || height_64 <= 0 || width > kMaxSide || height_64 > kMaxSide ||
      width * height_64 > kMaxPixels)
    return std::nullopt;
  const int height = static_cast<int>(height_64);
  // RLE8 is accepted only for bottom-up pictures, the row order in which its stream is defined.
  if (*compression != kBiRgb && !(*compression == kBiRle8 && !top_down)) return std::nullopt;

  // Zero stands for the full table of 256. With fewer colours, the remaining palette entries keep
  // their initial value.
  uint32_t colours = *colours_used == 0 ? 256 : *colours_used;
  if (colours > 256) return std::nullopt;
  // The table follows the header, whatever its length: a 40-byte header puts it at offset 54.
  // Larger headers are accepted and their extra fields passed over.
  if (!in.Seek(14 + *header_size)) return std::nullopt;
  Palette palette{};
  for (uint32_t i = 0; i < colours; ++i) {
    auto entry = in.Bytes(4);
    if (!entry) return std::nullopt;
    palette[i] = PaletteEntry{(*entry)[0], (*entry)[1], (*entry)[2], 0};
  }
  if (!in.Seek(*data_offset)) return std::nullopt;
  // Uncompressed rows must all be in the file before anything of their size is allocated.
  const size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
  if (*compression == kBiRgb && in.Remaining() < stride * static_cast<size_t>(height - 1) + width)
    return std::nullopt;

  Bitmap bmp(static_cast<int>(width), height);
  bmp.palette = palette;
  // Zero-filled, so that pixels an RLE8 stream skips or never reaches become index 0.
  std::vector<uint8_t> rows(static_cast<size_t>(width) * height, 0);
  if (*compression == kBiRle8) {
    DecodeRle8(in, static_cast<int>(width), height, rows);
  } else {
    for (int y = 0; y < height; ++y) {
      auto row = in.Bytes(y + 1 < height ? stride : static_cast<size_t>(width));
      // `row` needs no test: the check on the remaining bytes covered all these reads.
      std::copy(row->begin(), row->begin() + width, rows.begin() + static_cast<size_t>(y) * width);
    }
  }
  for (int y = 0; y < height; ++y) {
    // For a bottom-up picture of height 3, output row 0 comes from file row 2.
    const int source = top_down ? y : height - 1 - y;
    std::copy_n(rows.begin() + static_cast<size_t>(source) * width, width, bmp.Row(y));
  }
  return bmp;
}

std::optional<Bitmap> ReadBmpFile(const std::string& path) {
  // Files over 64 MiB are refused rather than cut.
  auto bytes = ReadWholeFile(path, size_t{64} << 20);
  if (!bytes) return std::nullopt;
  return ReadBmp(*bytes);
}

// The pixels start at 14 + 40 + 1024 = 1078. A 5 x 2 picture has a stride of 8, 16 bytes of pixels
// and a file size of 1094. `bitmap.pixels` must really hold width * height bytes, as the rows are
// copied unchecked.
std::vector<uint8_t> EncodeBmp(const Bitmap& bitmap) {
  const uint32_t stride = (static_cast<uint32_t>(bitmap.width) + 3) & ~3u;
  const uint32_t data_offset = 14 + 40 + 256 * 4;
  const uint32_t image_size = stride * static_cast<uint32_t>(bitmap.height);
  std::vector<uint8_t> out;
  out.reserve(data_offset + image_size);
  PutU16(out, 0x4D42);
  PutU32(out, data_offset + image_size);
  PutU32(out, 0);
  PutU32(out, data_offset);
  PutU32(out, 40);
  PutU32(out, static_cast<uint32_t>(bitmap.width));
  PutU32(out, static_cast<uint32_t>(bitmap.height));
  PutU16(out, 1);
  PutU16(out, 8);
  PutU32(out, kBiRgb);
  PutU32(out, image_size);
  PutU32(out, 2835);
  PutU32(out, 2835);
  PutU32(out, 256);
  PutU32(out, 0);
  for (const auto& e : bitmap.palette) {
    PutU8(out, e.blue);
    PutU8(out, e.green);
    PutU8(out, e.red);
    PutU8(out, 0);
  }
  for (int y = bitmap.height - 1; y >= 0; --y) {
    const uint8_t* row = bitmap.Row(y);
    out.insert(out.end(), row, row + bitmap.width);
    for (uint32_t pad = static_cast<uint32_t>(bitmap.width); pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

bool WriteBmpFile(const std::string& path, const Bitmap& bitmap) {
  auto bytes = EncodeBmp(bitmap);
  return WriteFileAtomically(path, bytes);
}

}  // namespace tam::platform
