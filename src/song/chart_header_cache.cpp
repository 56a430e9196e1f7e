#include "song/chart_header_cache.h"

#include <sys/stat.h>

#include <cstring>
#include <string_view>

#include "platform/byte_io.h"
#include "platform/settings_file.h"
#include "res/file_paths.h"
#include "platform/trace.h"

namespace tam {
namespace {

// The file's first bytes; the digit is the version of the layout and of what a record means
// (2: the WAV badge counts only the key sounds that objects play; an untitled chart's title is
// its file name), so an older file is read again chart by chart.
constexpr std::string_view kMark = "TAMCHART-CACHE-2";
// A cache file larger than this is not read (a library of a million charts stays below it).
constexpr size_t kMaxFileBytes = size_t{512} << 20;
// Paths and texts longer than this are not kept (the header reader keeps texts to 1 KiB).
constexpr uint32_t kMaxText = 1u << 16;

int64_t Nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

// FNV-1a, 64 bits: catches a damaged file, not an attack (the file is the player's own).
uint64_t Checksum(std::span<const uint8_t> bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (const uint8_t b : bytes) {
    hash ^= b;
    hash *= 1099511628211ull;
  }
  return hash;
}

void PutU64(std::vector<uint8_t>& out, uint64_t v) {
  platform::PutU32(out, static_cast<uint32_t>(v));
  platform::PutU32(out, static_cast<uint32_t>(v >> 32));
}

void PutText(std::vector<uint8_t>& out, const std::string& text) {
  const size_t n = std::min<size_t>(text.size(), kMaxText);
  platform::PutU32(out, static_cast<uint32_t>(n));
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

std::optional<uint64_t> U64(platform::ByteReader& in) {
  const auto low = in.U32();
  const auto high = in.U32();
  if (!low || !high) return std::nullopt;
  return uint64_t{*low} | (uint64_t{*high} << 32);
}

bool Text(platform::ByteReader& in, std::string& text) {
  const auto n = in.U32();
  if (!n || *n > kMaxText) return false;
  const auto bytes = in.Bytes(*n);
  if (!bytes) return false;
  text.assign(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  return true;
}

bool Entry(platform::ByteReader& in, ChartCacheEntry& entry) {
  const auto size = U64(in);
  const auto modified = U64(in);
  const auto folder_modified = U64(in);
  const auto flags = in.U8();
  const auto level = in.U32();
  const auto play_mode = in.U32();
  if (!size || !modified || !folder_modified || !flags || !level || !play_mode || *flags > 7) return false;
  entry.stamp = {*size, static_cast<int64_t>(*modified), static_cast<int64_t>(*folder_modified)};
  entry.record.refused = (*flags & 1) != 0;
  entry.record.has_wav = (*flags & 2) != 0 ? 1 : 0;
  entry.record.has_midi = (*flags & 4) != 0 ? 1 : 0;
  entry.record.level = static_cast<int32_t>(*level);
  entry.record.play_mode = static_cast<int32_t>(*play_mode);
  return Text(in, entry.path) && Text(in, entry.record.artist) && Text(in, entry.record.genre) &&
         Text(in, entry.record.title);
}

}  // namespace

std::optional<ChartFileStamp> StampChartFile(const std::string& path, int64_t folder_modified_ns) {
  struct stat file {};
  if (stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return std::nullopt;
  ChartFileStamp stamp;
  stamp.size = static_cast<uint64_t>(file.st_size);
  stamp.modified_ns = Nanoseconds(file.st_mtim);
  stamp.folder_modified_ns = folder_modified_ns;
  return stamp;
}

int64_t FolderModifiedNs(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat dir {};
  return stat(folder.c_str(), &dir) == 0 ? Nanoseconds(dir.st_mtim) : 0;
}

std::optional<ChartFileStamp> StampChartFile(const std::string& path) {
  return StampChartFile(path, FolderModifiedNs(path));
}

std::vector<uint8_t> EncodeChartCache(std::span<const ChartCacheEntry> entries) {
  std::vector<uint8_t> out(kMark.begin(), kMark.end());
  platform::PutU32(out, static_cast<uint32_t>(entries.size()));
  for (const ChartCacheEntry& e : entries) {
    PutU64(out, e.stamp.size);
    PutU64(out, static_cast<uint64_t>(e.stamp.modified_ns));
    PutU64(out, static_cast<uint64_t>(e.stamp.folder_modified_ns));
    platform::PutU8(out, static_cast<uint8_t>((e.record.refused ? 1 : 0) | (e.record.has_wav ? 2 : 0) |
                                              (e.record.has_midi ? 4 : 0)));
    platform::PutU32(out, static_cast<uint32_t>(e.record.level));
    platform::PutU32(out, static_cast<uint32_t>(e.record.play_mode));
    PutText(out, e.path);
    PutText(out, e.record.artist);
    PutText(out, e.record.genre);
    PutText(out, e.record.title);
  }
  PutU64(out, Checksum(out));
  return out;
}

std::optional<std::vector<ChartCacheEntry>> DecodeChartCache(std::span<const uint8_t> bytes) {
  if (bytes.size() < kMark.size() + 4 + 8) return std::nullopt;
  if (std::memcmp(bytes.data(), kMark.data(), kMark.size()) != 0) return std::nullopt;
  const std::span<const uint8_t> body = bytes.first(bytes.size() - 8);
  platform::ByteReader tail(bytes.last(8));
  if (U64(tail) != Checksum(body)) return std::nullopt;
  platform::ByteReader in(body);
  in.Skip(kMark.size());
  const auto count = in.U32();
  if (!count) return std::nullopt;
  std::vector<ChartCacheEntry> entries;  // grows with what the file holds, not with `count`
  for (uint32_t i = 0; i < *count; ++i) {
    ChartCacheEntry entry;
    if (!Entry(in, entry)) return std::nullopt;
    entries.push_back(std::move(entry));
  }
  if (in.Remaining() != 0) return std::nullopt;
  return entries;
}

ChartHeaderCache::ChartHeaderCache(std::string file) : file_(std::move(file)) {}

std::string ChartHeaderCache::FileFor(const std::string& program_name) {
  return res::FindUserCacheDirectory(program_name) + kFileName;
}

bool ChartHeaderCache::Load() {
  entries_.clear();
  changed_ = false;
  if (file_.empty()) return false;
  const auto bytes = platform::ReadWholeFile(file_, kMaxFileBytes);
  if (!bytes) return false;
  auto entries = DecodeChartCache(*bytes);
  if (!entries) {
    platform::Trace("Chart cache: %s is damaged; the charts are read again\n", file_.c_str());
    changed_ = true;  // the next Save replaces it
    return false;
  }
  for (ChartCacheEntry& e : *entries) entries_[std::move(e.path)] = {e.stamp, std::move(e.record), false};
  return true;
}

const ChartHeaderRecord* ChartHeaderCache::Find(const std::string& path, const ChartFileStamp& stamp) {
  const auto it = entries_.find(path);
  if (it == entries_.end() || !(it->second.stamp == stamp)) return nullptr;
  it->second.in_use = true;
  ++hits_;
  return &it->second.record;
}

void ChartHeaderCache::Store(const std::string& path, const ChartFileStamp& stamp, ChartHeaderRecord record) {
  Held& held = entries_[path];
  held.stamp = stamp;
  held.record = std::move(record);
  held.in_use = true;
  changed_ = true;
}

bool ChartHeaderCache::Save() {
  std::vector<ChartCacheEntry> kept;
  bool dropped = false;
  for (const auto& [path, held] : entries_) {
    if (held.in_use) kept.push_back({path, held.stamp, held.record});
    else dropped = true;
  }
  if (!changed_ && !dropped) return true;
  if (file_.empty()) return true;
  const size_t slash = file_.find_last_of('/');
  if (slash != std::string::npos && slash > 0) platform::MakePrivateFolders(file_.substr(0, slash));
  if (!platform::WriteFileAtomicallyUnsynced(file_, EncodeChartCache(kept), 0600)) {
    platform::Trace("Chart cache: %s could not be written\n", file_.c_str());
    return false;
  }
  // What the file holds now is what is in use.
  std::erase_if(entries_, [](const auto& item) { return !item.second.in_use; });
  changed_ = false;
  return true;
}

}  // namespace tam
