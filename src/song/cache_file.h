#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/byte_io.h"

namespace tam {

// The layout the library's cache files share (the chart headers, the song list): a mark that
// names what the file holds and the version of its layout, the body, and a checksum of all
// before it. A file that is not exactly that (another mark, a cut, a damaged byte) is ignored by
// its reader and replaced by the next write; the files are only caches, so nothing is lost.

// The bytes of a cache file so far: its mark; the body is appended, then FinishCacheFile.
std::vector<uint8_t> StartCacheFile(std::string_view mark);
// Appends the checksum of everything before it.
void FinishCacheFile(std::vector<uint8_t>& bytes);
// The body of a cache file's bytes (after the mark, before the checksum); nullopt unless they
// start with `mark` and end with the checksum of what precedes it.
std::optional<std::span<const uint8_t>> CacheFileBody(std::span<const uint8_t> bytes, std::string_view mark);

// The bytes of the cache file `file`, read whole up to 512 MiB; nullopt when it is missing,
// unreadable or larger.
std::optional<std::vector<uint8_t>> ReadCacheFile(const std::string& file);
// Writes `bytes` to `file` whole or not at all (a temporary file, then a rename; not waited for
// on the disk: a file a power loss damages is rebuilt), making its folder (private) when missing.
bool WriteCacheFile(const std::string& file, std::span<const uint8_t> bytes);

// The body's pieces: a 64-bit value (little-endian), and a text (its length, then its bytes;
// texts longer than kMaxCacheText are cut there).
inline constexpr uint32_t kMaxCacheText = 1u << 16;
void PutCacheU64(std::vector<uint8_t>& out, uint64_t value);
void PutCacheText(std::vector<uint8_t>& out, const std::string& text);
std::optional<uint64_t> CacheU64(platform::ByteReader& in);
bool CacheText(platform::ByteReader& in, std::string& text);

// What a cache file keeps of each file of the library, by path: the file's stamp when it was
// read, the record made of it, and whether the scan under way used it. A scan finds or stores
// each file it comes to; what it never asked for (files gone) is dropped when written.
template <typename Stamp, typename Record>
class KeptRecords {
 public:
  struct Held {
    Stamp stamp;
    Record record;
    bool in_use = false;
  };

  // Forgets everything (before a file is read).
  void Clear() {
    entries_.clear();
    changed_ = false;
  }
  // The file must be written again though nothing was stored (it was damaged).
  void MarkChanged() { changed_ = true; }
  // An entry as the cache file holds it, not in use yet.
  void Add(std::string path, Stamp stamp, Record record) {
    entries_[std::move(path)] = {std::move(stamp), std::move(record), false};
  }
  // The record kept for `path` when `matches(held)` says it is still the file's; it is in use.
  template <typename Matches>
  const Record* Find(const std::string& path, Matches&& matches) {
    const auto it = entries_.find(path);
    if (it == entries_.end() || !matches(it->second)) return nullptr;
    it->second.in_use = true;
    ++hits_;
    return &it->second.record;
  }
  // Keeps `record` for `path` at `stamp` (replacing what was kept), in use.
  void Store(const std::string& path, Stamp stamp, Record record) {
    entries_[path] = {std::move(stamp), std::move(record), true};
    changed_ = true;
  }
  // The entries in use as `Entry{path, stamp, record}` when they differ from the file's (one
  // was stored, or one the file holds was not asked for); nullopt when the file is up to date.
  template <typename Entry>
  std::optional<std::vector<Entry>> ToWrite() const {
    const bool dropped = std::any_of(entries_.begin(), entries_.end(), [](const auto& item) { return !item.second.in_use; });
    if (!changed_ && !dropped) return std::nullopt;  // the usual scan: nothing copied
    std::vector<Entry> kept;
    for (const auto& [path, held] : entries_) {
      if (held.in_use) kept.push_back({path, held.stamp, held.record});
    }
    return kept;
  }
  // What ToWrite answered is what the file holds now.
  void Written() {
    std::erase_if(entries_, [](const auto& item) { return !item.second.in_use; });
    changed_ = false;
  }

  size_t Size() const { return entries_.size(); }
  size_t Hits() const { return hits_; }

 private:
  std::unordered_map<std::string, Held> entries_;
  bool changed_ = false;
  size_t hits_ = 0;
};

}  // namespace tam
