// Writes the seed corpus of song_info_fuzz: the info members of our own writer's song files.
// Usage: song_info_seeds <folder>
#include "fuzz_support.h"
#include "song_seed_files.h"

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> infos;
  for (const auto& [name, bytes] : tam::fuzz::SeedSongs()) {
    // The info member runs from offset 64 to the "mid" member's offset (the second entry's).
    const uint32_t end = bytes[24] | (bytes[25] << 8) | (bytes[26] << 16) | (static_cast<uint32_t>(bytes[27]) << 24);
    infos.emplace_back(name + ".inf", std::vector<uint8_t>(bytes.begin() + tam::kInfoDataOffset, bytes.begin() + end));
  }
  return tam::fuzz::WriteSeeds(argc, argv, infos);
}
