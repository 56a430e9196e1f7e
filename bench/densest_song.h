#pragma once
// The shipped song the play benchmarks time their frames on: the one with the most notes a
// second in its mix part. Needs TAMBALA_DATA_DIR (the build's program folder).
#include <filesystem>
#include <string>

#include "song/song_entry.h"
#include "song/tam_format.h"

namespace tam::bench {

inline std::string DensestSong() {
  std::string best;
  double best_rate = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(TAMBALA_DATA_DIR) / "Album")) {
    if (entry.path().extension() != ".tam") continue;
    auto song = ReadSongEntryFromFile(entry.path().string());
    if (!song || song->length <= 0) continue;
    const double rate = static_cast<double>(song->notes[kMixSlot]) / song->length;
    if (rate > best_rate) {
      best_rate = rate;
      best = entry.path().string();
    }
  }
  return best;
}

}  // namespace tam::bench
