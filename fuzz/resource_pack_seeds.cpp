// Writes the seed corpus of resource_pack_fuzz: packs of our pack writer holding members of our
// own writers (a picture, a kit font, artgen's charinfo.ini, the instrument list of content/).
// Usage: resource_pack_seeds <folder>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "mascot_cast.h"
#include "platform/bmp_file.h"
#include "platform/byte_io.h"
#include "platform/kit_font.h"
#include "res/pack_writer.h"

int main(int argc, char** argv) {
  using tam::res::PackMember;
  tam::platform::Bitmap picture(6, 3, 4);
  tam::platform::KitFont font;
  font.height = 2;
  font.ascent = 1;
  font.first = 'A';
  font.glyphs = {{3, 4, 0}, {8, 9, 2}};
  font.bits = {0xA0, 0x40, 0xFF, 0x81};
  auto instruments = tam::platform::ReadWholeFile(std::string(TAMBALA_SOURCE_DIR) + "/content/data/instlist.txt");
  if (!instruments) {
    std::fprintf(stderr, "cannot read content/data/instlist.txt\n");
    return 1;
  }
  instruments->resize(std::min<size_t>(instruments->size(), 600));  // a few lines are enough
  std::vector<uint8_t> whole, small;
  if (!tam::res::BuildContainer({{"pal0.bmp", tam::platform::EncodeBmp(picture)},
                                  {"EngOnly8.fnt", tam::platform::EncodeKitFont(font)},
                                  {"charinfo.ini", tam::tools::artgen::mascot::CharInfoBytes()},
                                  {"instlist.txt", *instruments}},
                                 64, whole) ||
      !tam::res::BuildContainer({{"logo.bmp", tam::platform::EncodeBmp(picture)}, {"credit.ini", {}}}, 64, small))
    return 1;
  return tam::fuzz::WriteSeeds(argc, argv, {{"Global.bin", whole}, {"small.bin", small}});
}
