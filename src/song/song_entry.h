#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "song/tam_format.h"

namespace tam {

class InstrumentList;
template <typename Entry>
class SortedTree;

// One folder or song of the song library, as the select screen lists it and the song object
// loads it.
struct SongEntry {
  int32_t is_folder = 0;
  std::string path;       // full path of the folder or file (a MIDI file's own path for its song)
  std::string song_file;  // the song file that is loaded: `path`, or a MIDI file's compiled song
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
  std::string fault;        // why the song could not be loaded when last chosen; empty if it could
  SongEntry* parent = nullptr;                      // the folder that lists this entry
  std::unique_ptr<SortedTree<SongEntry>> children;  // a folder's entries, made with the first

  SongEntry();
  // Frees the folder's entries with it.
  ~SongEntry();
  SongEntry(const SongEntry&) = delete;
  SongEntry& operator=(const SongEntry&) = delete;
};

// What reading a song file found.
enum class SongFileRead {
  kCannotOpen,  // nothing: the file does not open
  kNotASong,    // the bytes cannot be a song (see CheckSongFile); the entry is untouched
  kComplete,    // a song: the entry is filled in
};

// Fills `entry` from the song file's info block (texts, length, level, ranking codes) and its
// track blocks (instrument index and class, note count, the part count) and chooses the mix
// part, when the file is a song (CheckSongFile); otherwise `fault` (when given) says why not
// ("it cannot be read" for a missing file, "it is a FIFO, not a song file", "it is larger than
// 64 MiB", what CheckSongFile found...).
// Without `instruments` the instrument indexes stay 236. Path and links are untouched.
// `program_codes`, when given, gets each track block's program code (0xFFFFFFFF where the file
// has no block), what the song list cache keeps to find the indexes again.
SongFileRead ReadSongEntry(const std::string& path, const InstrumentList* instruments, SongEntry& entry,
                           std::string* fault = nullptr,
                           std::array<uint32_t, kTrackSlots>* program_codes = nullptr);
// The same of a song file's bytes already read (never kCannotOpen).
SongFileRead ReadSongEntryFromBytes(std::span<const uint8_t> bytes, const InstrumentList* instruments,
                                    SongEntry& entry, std::string* fault = nullptr,
                                    std::array<uint32_t, kTrackSlots>* program_codes = nullptr);

// The entry of one song file with its path set; null unless the file is a song (`fault`, when
// given, then says why: it cannot be opened, or what makes it no song).
std::unique_ptr<SongEntry> ReadSongEntryFromFile(const std::string& path,
                                                 const InstrumentList* instruments = nullptr,
                                                 std::string* fault = nullptr);

}  // namespace tam
