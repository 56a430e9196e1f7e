#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "song/cache_file.h"

namespace tam {

// What identifies the state of a chart file between runs: its size and modification time, and
// the modification time of its folder (key sound files coming or going there change whether it
// has key sounds).
struct ChartFileStamp {
  uint64_t size = 0;
  int64_t modified_ns = 0;
  int64_t folder_modified_ns = 0;
  bool operator==(const ChartFileStamp&) const = default;
};

// The stamp of the regular file at `path`; nullopt for anything else (missing, a folder, a pipe).
std::optional<ChartFileStamp> StampChartFile(const std::string& path);
// The same, with the modification time of the file's folder already known (a scan takes it
// once per folder, see FolderModifiedNs).
std::optional<ChartFileStamp> StampChartFile(const std::string& path, int64_t folder_modified_ns);
// The modification time of the folder that holds `path` (0 when it cannot be read).
int64_t FolderModifiedNs(const std::string& path);

// What the library scan takes from a chart's header, kept between runs.
struct ChartHeaderRecord {
  bool refused = false;  // the key-sound library refused the file (not listed)
  int32_t level = 0;
  int32_t play_mode = 0;
  int32_t has_wav = 0;
  int32_t has_midi = 0;
  std::string artist;
  std::string genre;
  std::string title;
  bool operator==(const ChartHeaderRecord&) const = default;
};

// One chart of the cache file.
struct ChartCacheEntry {
  std::string path;
  ChartFileStamp stamp;
  ChartHeaderRecord record;
  bool operator==(const ChartCacheEntry&) const = default;
};

// The cache file's bytes for `entries`: a mark, the entries, and a checksum of all before it.
std::vector<uint8_t> EncodeChartCache(std::span<const ChartCacheEntry> entries);
// The entries of a cache file's bytes; nullopt when they are not one whole, undamaged cache
// file of this version (a wrong mark or checksum, a cut, bytes after the end).
std::optional<std::vector<ChartCacheEntry>> DecodeChartCache(std::span<const uint8_t> bytes);

// The chart library scan's memory of chart headers, kept in a file of the player's cache folder
// so that a later scan reads only the charts that changed. The file is written whole or not at
// all; a missing or damaged one is ignored (and replaced by the next Save).
class ChartHeaderCache {
 public:
  // The cache kept in `file` (nothing is read yet); an empty name keeps it in memory only.
  explicit ChartHeaderCache(std::string file);

  // The cache file of the program `program_name` in the player's cache folder
  // (res::FindUserCacheDirectory, then charts.cache); the folder is not made.
  static std::string FileFor(const std::string& program_name);
  // The name the cache file has in that folder.
  static constexpr const char* kFileName = "charts.cache";

  // Reads the cache file; true when it was read. A missing, unreadable or damaged file leaves
  // the cache empty.
  bool Load();
  // The record kept for `path` when it was kept with exactly `stamp`; nullptr otherwise. The
  // entry counts as in use for Save.
  const ChartHeaderRecord* Find(const std::string& path, const ChartFileStamp& stamp);
  // Keeps `record` for `path` at `stamp` (replacing what was kept), in use for Save.
  void Store(const std::string& path, const ChartFileStamp& stamp, ChartHeaderRecord record);
  // Writes the entries in use since Load to the file, whole or not at all (a temporary file,
  // then a rename), when they differ from what the file held; entries of charts no scan asked
  // for since are dropped. Makes the cache folder when missing. False when the write failed.
  bool Save();

  // Entries held now (read or stored), and how many Find calls were answered.
  size_t Size() const { return kept_.Size(); }
  size_t Hits() const { return kept_.Hits(); }

 private:
  std::string file_;
  KeptRecords<ChartFileStamp, ChartHeaderRecord> kept_;
};

}  // namespace tam
