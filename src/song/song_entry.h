#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "song/tam_format.h"

namespace tam {

// One folder or song of the song library, as the select screen lists it and the song object
// loads it.
struct SongEntry {
  int32_t is_folder = 0;
  std::string path;       // full path of the folder or file
  int16_t cursor = 0;     // a folder's highlighted line
  int16_t top = 0;        // a folder's first visible line
  std::string title;      // a song's title; a folder's name
  std::string artist;
  std::string genre;      // the genre text, or the genre table's name when the file has none
  std::string maker;
  std::string leader;     // the best player, from the song's score table
  std::string sequencer;  // "Unknown" without the header
  int16_t genre_index = 0;
  int16_t length = 0;     // seconds: milliseconds / 1000 + 3
  int16_t level = 0;
  int16_t ranking_flag = 0;
  int16_t ranking_code1 = 0;
  int16_t ranking_code3 = 0;
  int16_t ranking_code2 = 0;
  std::array<int16_t, kTrackSlots> instrument{};  // instrument index of each track block
  std::array<int16_t, kTrackSlots> instrument_class{};
  std::array<int32_t, kTrackSlots> notes{};
  int16_t part_count = 0;
  int16_t chosen_part = 0;  // the part chosen on the select screen; the mix part after the scan

  SongEntry() { instrument.fill(236); }
};

// The entry of one song file as the library scan fills it (texts, length, level, the parts'
// note counts and instrument classes; the mix part chosen); null when the file is not a song.
std::unique_ptr<SongEntry> ReadSongEntryFromFile(const std::string& path);

}  // namespace tam
