// Feeds arbitrary bytes, as the resource pack on disk, to the pack reader and the readers of the
// members the program takes from it (pictures, kit fonts, the mascots' records, the instrument
// list), each through "global.tmp" as the program reads them. Besides the sanitizers' checks it
// aborts when a member comes out larger than the pack.
#include <cstdint>
#include <cstdio>

#include "fuzz_support.h"
#include "platform/bmp_file.h"
#include "platform/kit_font.h"
#include "res/resource_pack.h"
#include "select/character_records.h"
#include "song/instrument_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tam::fuzz::Require;
  const std::string& folder = tam::fuzz::PrivateFolder();
  const std::string path = folder + "Global.bin";
  Require(tam::fuzz::WriteBytes(path, {data, size}));
  tam::res::ResourcePack pack(folder);
  if (!pack.Open(path)) {
    Require(!pack.ExtractToTemp("pal0.bmp"));
    return 0;
  }
  Require(pack.Count() >= 0 && static_cast<size_t>(pack.Count()) <= size / 68);
  for (const char* name : {"pal0.bmp", "bgmain.bmp", "logo.bmp"}) {
    if (!pack.ExtractToTemp(name)) continue;
    Require(tam::fuzz::FileSize(pack.TempPath()) <= static_cast<long long>(size));
    (void)tam::platform::ReadBmpFile(pack.TempPath());
  }
  for (const char* name : {"EngOnly8.fnt", "EngOnly20.fnt"}) {
    if (pack.ExtractToTemp(name)) (void)tam::platform::LoadKitFontFile(pack.TempPath());
  }
  if (std::FILE* stream = pack.OpenMemberStream("charinfo.ini")) {
    (void)tam::ReadCharacterRecords(stream);
    std::fclose(stream);
  }
  if (std::FILE* stream = pack.OpenMemberStream("instlist.txt")) {
    tam::InstrumentList list;
    const int count = list.Read(stream);
    std::fclose(stream);
    Require(count >= 0 && count <= tam::InstrumentList::kCount);
    for (int i = 0; i <= tam::InstrumentList::kCount; ++i)
      Require(list.Name(i).size() <= tam::InstrumentList::kMaxNameLength);
  }
  std::vector<uint8_t> bytes;
  if (pack.ReadMember("credit.ini", bytes)) Require(bytes.size() <= size);
  return 0;
}
