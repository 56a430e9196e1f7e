// Loading songs: LoadSong of the largest shipped song, and reading the info blocks of 10,000
// copies of a song file the way the song library scan does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "platform/byte_io.h"
#include "res/temp_directory.h"
#include "settings/settings.h"
#include "song/tam_format.h"
#include "song/tam_music.h"

namespace {

namespace fs = std::filesystem;

std::string LargestShippedSong() {
  std::string best;
  uintmax_t best_size = 0;
  const fs::path album = fs::path(TAMBALA_DATA_DIR) / "Album";
  if (!fs::exists(album)) return best;
  for (const auto& entry : fs::recursive_directory_iterator(album)) {
    if (entry.path().extension() != ".tam") continue;
    if (entry.file_size() > best_size) {
      best_size = entry.file_size();
      best = entry.path().string();
    }
  }
  return best;
}

void BM_LoadSongLargest(benchmark::State& state) {
  const std::string path = LargestShippedSong();
  if (path.empty()) {
    state.SkipWithError("no song in the program directory's Album folder");
    return;
  }
  tam::res::TempDirectory temp;
  tam::Settings settings;
  tam::SongServices services;
  services.temp_dir = temp.Path();
  tam::CTamMusic music(settings, services);
  music.Scores().SetDirectory(temp.Path());
  tam::SongEntry entry;
  entry.path = path;
  entry.part_count = 3;
  music.song_entry = &entry;
  for (auto _ : state) benchmark::DoNotOptimize(music.LoadSong());
  state.counters["file_bytes"] = static_cast<double>(fs::file_size(path));
  state.counters["notes"] = music.TotalNoteCount();
}
BENCHMARK(BM_LoadSongLargest)->Unit(benchmark::kMicrosecond);

// Info blocks of 10,000 song files on disk (warm cache): the library scan's reading.
void BM_ReadInfoBlocks10000(benchmark::State& state) {
  const std::string source = LargestShippedSong();
  if (source.empty()) {
    state.SkipWithError("no song in the program directory's Album folder");
    return;
  }
  tam::res::TempDirectory dir;
  fs::create_directories(dir.Path() + "lib");
  for (int i = 0; i < 10000; ++i) fs::copy_file(source, dir.Path() + "lib/s" + std::to_string(i) + ".tam");
  for (auto _ : state) {
    int read = 0;
    for (const auto& entry : fs::directory_iterator(dir.Path() + "lib")) {
      // The scan reads from offset 64 of the file without the container: the head, then the
      // 17 track blocks' program codes and note counts, skipping the notes.
      auto bytes = tam::platform::ReadWholeFile(entry.path().string());
      if (!bytes || bytes->size() < tam::kInfoDataOffset) continue;
      tam::platform::ByteReader reader(std::span<const uint8_t>(*bytes).subspan(tam::kInfoDataOffset));
      if (!tam::ReadTamInfo(reader)) continue;
      tam::TamTrackBlock block;
      uint16_t count;
      for (int slot = 0; slot < tam::kTrackSlots && tam::ReadTamTrackBlock(reader, true, block, count); ++slot) {
      }
      ++read;
    }
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_ReadInfoBlocks10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
