// Writes the seed corpus of bmp_file_fuzz: pictures of our own writer, uncompressed bottom-up
// and top-down, with a short colour table, and run-length encoded.
// Usage: bmp_file_seeds <folder>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "platform/bmp_file.h"

namespace {

using tam::platform::Bitmap;
using tam::platform::EncodeBmp;

void PutU32At(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

Bitmap Gradient(int width, int height) {
  Bitmap b(width, height);
  for (size_t i = 0; i < b.pixels.size(); ++i) b.pixels[i] = static_cast<uint8_t>(i * 7);
  for (int i = 0; i < 256; ++i)
    b.palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 3), 0};
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
  seeds.emplace_back("plain.bmp", EncodeBmp(Gradient(5, 3)));
  seeds.emplace_back("wide.bmp", EncodeBmp(Gradient(33, 2)));

  std::vector<uint8_t> top_down = EncodeBmp(Gradient(4, 4));
  PutU32At(top_down, 22, static_cast<uint32_t>(-4));
  seeds.emplace_back("top_down.bmp", top_down);

  // Sixteen colours: the table is cut and the pixels follow it.
  const Bitmap small = Gradient(6, 2);
  std::vector<uint8_t> short_table = EncodeBmp(small);
  const size_t table = 14 + 40;
  short_table.erase(short_table.begin() + table + 16 * 4, short_table.begin() + table + 256 * 4);
  PutU32At(short_table, 46, 16);
  PutU32At(short_table, 10, table + 16 * 4);
  seeds.emplace_back("short_table.bmp", short_table);

  // Run-length encoded: runs, an end of line, a delta, an odd absolute run, the end.
  std::vector<uint8_t> rle = EncodeBmp(Gradient(8, 4));
  rle[30] = 1;
  rle.resize(rle[10] | (rle[11] << 8));
  rle.insert(rle.end(), {3, 9, 2, 4, 0, 0, 0, 2, 1, 1, 0, 3, 6, 6, 7, 0, 4, 5, 0, 0, 0, 1});
  PutU32At(rle, 34, static_cast<uint32_t>(rle.size() - (rle[10] | (rle[11] << 8))));
  seeds.emplace_back("rle8.bmp", rle);
  return tam::fuzz::WriteSeeds(argc, argv, seeds);
}
