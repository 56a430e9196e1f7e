/*
 * Keeps what a scan read from each chart, so that an unchanged chart need not be read again. Load
 * decodes the cache file into the kept records, Find answers from them while a chart's stamp is
 * unchanged, Store adds what was read anew, and Save encodes the records in use. EncodeChartCache
 * and Entry share one byte layout: a change to the order or meaning of a field must be made in
 * both, with a new mark.
 */
#include "song/chart_header_cache.h"

#include <sys/stat.h>

#include <string_view>

#include "platform/byte_io.h"
#include "song/cache_file.h"
#include "res/file_paths.h"
#include "platform/trace.h"

namespace tam {
namespace {

// The file's first bytes; the digit is the version of the layout and of what a record means
// (2: the WAV badge counts only the key sounds that objects play; an untitled chart's title is
// its file name), so an older file is read again chart by chart.
constexpr std::string_view kMark = "TAMCHART-CACHE-2";

// The seconds are widened before the multiplication, which would overflow in 32 bits.
int64_t Nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

bool Entry(platform::ByteReader& in, ChartCacheEntry& entry) {
  const auto size = CacheU64(in);
  const auto modified = CacheU64(in);
  const auto folder_modified = CacheU64(in);
  const auto flags = in.U8();
  const auto level = in.U32();
  const auto play_mode = in.U32();
  // All the numbers are checked here before one is used; flags above 7 hold bits that
  // EncodeChartCache never sets.
  if (!size || !modified || !folder_modified || !flags || !level || !play_mode || *flags > 7) return false;
  entry.stamp = {*size, static_cast<int64_t>(*modified), static_cast<int64_t>(*folder_modified)};
  // For example, flags 5 (1 + 4) give a refused chart with has_wav 0 and has_midi 1.
  entry.record.refused = (*flags & 1) != 0;
  entry.record.has_wav = (*flags & 2) != 0 ? 1 : 0;
  entry.record.has_midi = (*flags & 4) != 0 ? 1 : 0;
  entry.record.level = static_cast<int32_t>(*level);
  entry.record.play_mode = static_cast<int32_t>(*play_mode);
  // The chain reads the texts from left to right, in the order EncodeChartCache put them, and
  // stops at the first that fails.
  return CacheText(in, entry.path) && CacheText(in, entry.record.artist) && CacheText(in, entry.record.genre) &&
         CacheText(in, entry.record.title);
}

}  // namespace

std::optional<ChartFileStamp> StampChartFile(const std::string& path, int64_t folder_modified_ns) {
  struct stat file {};
  // stat follows symbolic links, so a link to a regular file is stamped with its target's size and
  // time.
  if (stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return std::nullopt;
  ChartFileStamp stamp;
  stamp.size = static_cast<uint64_t>(file.st_size);
  stamp.modified_ns = Nanoseconds(file.st_mtim);
  stamp.folder_modified_ns = folder_modified_ns;
  return stamp;
}

int64_t FolderModifiedNs(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // "a/b.bms" gives "a", "/b.bms" gives "/", and a bare "b.bms" gives the current folder.
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat dir {};
  return stat(folder.c_str(), &dir) == 0 ? Nanoseconds(dir.st_mtim) : 0;
}

std::optional<ChartFileStamp> StampChartFile(const std::string& path) {
  return StampChartFile(path, FolderModifiedNs(path));
}

std::vector<uint8_t> EncodeChartCache(std::span<const ChartCacheEntry> entries) {
  std::vector<uint8_t> out = StartCacheFile(kMark);
  platform::PutU32(out, static_cast<uint32_t>(entries.size()));
  for (const ChartCacheEntry& e : entries) {
    PutCacheU64(out, e.stamp.size);
    PutCacheU64(out, static_cast<uint64_t>(e.stamp.modified_ns));
    PutCacheU64(out, static_cast<uint64_t>(e.stamp.folder_modified_ns));
    // A nonzero has_wav or has_midi is reduced to one bit, so it comes back as 1 whatever its
    // value was.
    platform::PutU8(out, static_cast<uint8_t>((e.record.refused ? 1 : 0) | (e.record.has_wav ? 2 : 0) |
                                              (e.record.has_midi ? 4 : 0)));
    platform::PutU32(out, static_cast<uint32_t>(e.record.level));
    platform::PutU32(out, static_cast<uint32_t>(e.record.play_mode));
    PutCacheText(out, e.path);
    PutCacheText(out, e.record.artist);
    PutCacheText(out, e.record.genre);
    PutCacheText(out, e.record.title);
  }
  FinishCacheFile(out);
  return out;
}

std::optional<std::vector<ChartCacheEntry>> DecodeChartCache(std::span<const uint8_t> bytes) {
  const auto body = CacheFileBody(bytes, kMark);
  if (!body) return std::nullopt;
  platform::ByteReader in(*body);
  const auto count = in.U32();
  if (!count) return std::nullopt;
  std::vector<ChartCacheEntry> entries;  // grows with what the file holds, not with `count`
  for (uint32_t i = 0; i < *count; ++i) {
    ChartCacheEntry entry;
    if (!Entry(in, entry)) return std::nullopt;
    entries.push_back(std::move(entry));
  }
  // Bytes left after the counted entries mean that the count and the content disagree, so the
  // whole file is refused.
  if (in.Remaining() != 0) return std::nullopt;
  return entries;
}

ChartHeaderCache::ChartHeaderCache(std::string file) : file_(std::move(file)) {}

std::string ChartHeaderCache::FileFor(const std::string& program_name) {
  return res::FindUserCacheDirectory(program_name) + kFileName;
}

bool ChartHeaderCache::Load() {
  // Cleared before the early returns, so a failed load leaves no entries of an earlier one.
  kept_.Clear();
  if (file_.empty()) return false;
  const auto bytes = ReadCacheFile(file_);
  if (!bytes) return false;
  auto entries = DecodeChartCache(*bytes);
  if (!entries) {
    platform::Trace("Chart cache: %s is damaged; the charts are read again\n", file_.c_str());
    kept_.MarkChanged();  // the next Save replaces it
    return false;
  }
  // Loaded entries are not in use until a Find matches or a Store replaces them; Save leaves out
  // the rest.
  for (ChartCacheEntry& e : *entries) kept_.Add(std::move(e.path), e.stamp, std::move(e.record));
  return true;
}

// The pointer leads into the kept entry itself: a later Store for the same path overwrites what it
// points to, and Load ends its life.
const ChartHeaderRecord* ChartHeaderCache::Find(const std::string& path, const ChartFileStamp& stamp) {
  return kept_.Find(path, [&](const auto& held) { return held.stamp == stamp; });
}

void ChartHeaderCache::Store(const std::string& path, const ChartFileStamp& stamp, ChartHeaderRecord record) {
  kept_.Store(path, stamp, std::move(record));
}

bool ChartHeaderCache::Save() {
  const auto kept = kept_.ToWrite<ChartCacheEntry>();
  // A cache without a file name also answers true, as it has nothing to fail at.
  if (!kept || file_.empty()) return true;
  if (!WriteCacheFile(file_, EncodeChartCache(*kept))) {
    platform::Trace("Chart cache: %s could not be written\n", file_.c_str());
    return false;
  }
  // Reached only after a successful write: a failed one leaves the entries and the changed mark as
  // they were, so the next Save tries again.
  kept_.Written();
  return true;
}

}  // namespace tam
