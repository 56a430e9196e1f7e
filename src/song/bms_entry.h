#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace tam {

template <typename Entry>
class SortedTree;

// One folder or Be-Music Script song of the song library.
struct BmsEntry {
  int32_t is_folder = 0;
  std::string path;    // full path of the folder or script
  std::string leader;  // the best player, from the song's score table
  int16_t cursor = 0;  // a folder's highlighted line
  int16_t top = 0;     // a folder's first visible line
  std::string genre;   // texts as the key-sound library reports them
  std::string title;   // a script's title; a folder's name
  std::string artist;
  int32_t play_mode = 0;  // 1..3, chooses the mode picture
  int32_t level = 0;
  int32_t has_wav = 0;   // the script has WAV key sounds
  int32_t has_midi = 0;  // the script has a MIDI file
  BmsEntry* parent = nullptr;                      // the folder that lists this entry
  std::unique_ptr<SortedTree<BmsEntry>> children;  // a folder's entries, made with the first

  BmsEntry();
  // Frees the folder's entries with it.
  ~BmsEntry();
  BmsEntry(const BmsEntry&) = delete;
  BmsEntry& operator=(const BmsEntry&) = delete;
};

}  // namespace tam
