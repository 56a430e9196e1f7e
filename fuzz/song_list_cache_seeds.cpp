// Writes the seed corpus of song_list_cache_fuzz: cache files our writer makes (empty, a song
// file, a MIDI file's entry with its compiled song, texts in UTF-8), and one cut short.
// Usage: song_list_cache_seeds <folder>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "song/song_list_cache.h"

int main(int argc, char** argv) {
  // The entries start value-initialised, so a field not assigned below keeps its type's default;
  // the third, for one, leaves program_code alone.
  std::vector<tam::SongListCacheEntry> entries(3);
  entries[0].path = "/music/Album/Originals/starfield_run.tam";
  entries[0].stamp = {120'000, 1'700'000'000'000'000'000, 0, 0};
  entries[0].record.song_file = entries[0].path;
  entries[0].record.title = "Starfield Run";
  entries[0].record.artist = "Tambala";
  entries[0].record.length = 97;
  entries[0].record.level = 3;
  entries[0].record.ranking_flag = 1;
  entries[0].record.ranking_codes = {2026, 12, 14};
  // The fill overwrites the whole array, so it must come before the single slot is set: slot 0
  // ends as 29, the others as kNoBlock.
  entries[0].record.program_code.fill(tam::SongListRecord::kNoBlock);
  entries[0].record.program_code[0] = 29;
  entries[0].record.notes[0] = 640;
  entries[1].path = "/home/p/.local/share/tambala/songs/tune.mid";
  entries[1].stamp = {4096, 5, 20'000, 6};
  // Only this entry has a song_file that differs from its path.
  entries[1].record.song_file = "/home/p/.cache/tambala/songs/tune-v2.tam";
  entries[1].record.title = "tune";
  entries[1].record.program_code.fill(tam::SongListRecord::kNoBlock);
  // A hex escape swallows every hex digit after it; here each ends at a backslash, '/' or '.', so
  // the bytes stay as written.
  entries[2].path = "/music/\xED\x95\x9C/\xE2\x98\x85.tam";
  entries[2].stamp = {77, 3, 0, 0};
  entries[2].record.song_file = entries[2].path;
  entries[2].record.title = "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88";
  entries[2].record.genre_index = 4;
  const std::vector<uint8_t> three = tam::EncodeSongListCache(entries);
  // The cut file loses the end of the three-entry one, checksum included; the encoding must hold
  // at least 60 bytes for that range to be valid.
  return tam::fuzz::WriteSeeds(argc, argv,
                               {
                                   {"empty.cache", tam::EncodeSongListCache({})},
                                   {"one.cache", tam::EncodeSongListCache({entries.data(), 1})},
                                   {"three.cache", three},
                                   {"cut.cache", {three.begin(), three.begin() + 60}},
                               });
}
