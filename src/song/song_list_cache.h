#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "song/cache_file.h"
#include "song/tam_format.h"

struct stat;

namespace tam {

class InstrumentList;
struct SongEntry;

// What identifies the state of a listed file between runs: its size and modification time and,
// for a MIDI file, those of the song compiled from it (so a song removed from or damaged in the
// song cache is read again).
struct SongListStamp {
  uint64_t size = 0;
  int64_t modified_ns = 0;
  uint64_t song_size = 0;
  int64_t song_modified_ns = 0;
  bool operator==(const SongListStamp&) const = default;
};

// The stamp of a file from what stat found.
SongListStamp StampOf(const struct stat& file);
// The same with the stat of the compiled song file `song_file`; nullopt when it is no regular file.
std::optional<SongListStamp> WithSongFile(SongListStamp stamp, const std::string& song_file);

// What the song list takes from a song file, kept between runs.
struct SongListRecord {
  std::string song_file;  // the file that is loaded (a MIDI file's compiled song)
  std::string title, artist, genre, maker, sequencer;
  int16_t genre_index = 0;
  int16_t length = 0;
  int16_t level = 0;
  int16_t ranking_flag = 0;
  std::array<int16_t, 3> ranking_codes{};
  // Each track block's program code (kNoBlock where the file has none), its instrument class
  // and its note count.
  static constexpr uint32_t kNoBlock = 0xFFFFFFFFu;
  std::array<uint32_t, kTrackSlots> program_code{};
  std::array<int16_t, kTrackSlots> instrument_class{};
  std::array<int32_t, kTrackSlots> notes{};
  bool operator==(const SongListRecord&) const = default;
};

// The record of a song entry just read (ReadSongEntry) with the program codes it found.
SongListRecord RecordOf(const SongEntry& entry, const std::array<uint32_t, kTrackSlots>& program_codes);
// Fills `entry` from a record as ReadSongEntry would from the file (instrument indexes from
// `instruments`, 236 without; the mix part chosen); path and links are untouched.
void FillEntry(const SongListRecord& record, const InstrumentList* instruments, SongEntry& entry);

// One file of the cache file.
struct SongListCacheEntry {
  std::string path;
  SongListStamp stamp;
  SongListRecord record;
  bool operator==(const SongListCacheEntry&) const = default;
};

// The cache file's bytes for `entries` (see cache_file.h), and back; nullopt unless the bytes
// are one whole, undamaged song list cache of this version and of this song compiler.
std::vector<uint8_t> EncodeSongListCache(std::span<const SongListCacheEntry> entries);
std::optional<std::vector<SongListCacheEntry>> DecodeSongListCache(std::span<const uint8_t> bytes);

// The song library scan's memory of what it listed, kept in a file of the player's cache folder
// so that a later scan takes an unchanged song file (or MIDI file whose compiled song is
// unchanged) from one stat instead of reading it. Written whole or not at all; a missing or
// damaged file is ignored (and replaced by the next Save).
class SongListCache {
 public:
  // The cache kept in `file` (nothing is read yet); an empty name keeps it in memory only.
  explicit SongListCache(std::string file);

  // The cache file of the program `program_name` in the player's cache folder; not made.
  static std::string FileFor(const std::string& program_name);
  static constexpr const char* kFileName = "songs.cache";

  // Reads the cache file; true when it was read (a missing or damaged one leaves it empty).
  bool Load();
  // The record kept for `path` when the file is as it was kept (`file`: its size and
  // modification time) and, for a MIDI file, so is its compiled song (one stat of it); nullptr
  // otherwise. It counts as in use for Save.
  const SongListRecord* Find(const std::string& path, const SongListStamp& file);
  // Keeps `record` for `path` at `stamp`, in use.
  void Store(const std::string& path, const SongListStamp& stamp, SongListRecord record);
  // Writes the entries in use since Load, whole or not at all, when they differ from the
  // file's; entries of files no scan asked for are dropped. False when the write failed.
  bool Save();

  size_t Size() const { return kept_.Size(); }
  size_t Hits() const { return kept_.Hits(); }

 private:
  std::string file_;
  KeptRecords<SongListStamp, SongListRecord> kept_;
};

}  // namespace tam
