/*
 * Frames and unframes the bytes of a cache file and moves them to and from the disk. A writer
 * calls StartCacheFile, appends the body with the Put functions and ends with FinishCacheFile; a
 * reader hands the bytes to CacheFileBody and takes the pieces out of the body. Nothing in the
 * body tags its pieces, so both sides must keep to the same order.
 */
#include "song/cache_file.h"

#include <algorithm>
#include <cstring>

#include "platform/settings_file.h"

namespace tam {
namespace {

// A cache file larger than this is not read (a library of a million entries stays below it).
constexpr size_t kMaxFileBytes = size_t{512} << 20;

// FNV-1a, 64 bits: catches a damaged file, not an attack (the file is the player's own).
uint64_t Checksum(std::span<const uint8_t> bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (const uint8_t b : bytes) {
    hash ^= b;
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

std::vector<uint8_t> StartCacheFile(std::string_view mark) { return {mark.begin(), mark.end()}; }

// The hash is computed before its eight bytes are appended, so it covers the mark and the body but
// not itself.
void FinishCacheFile(std::vector<uint8_t>& bytes) { PutCacheU64(bytes, Checksum(bytes)); }

std::optional<std::span<const uint8_t>> CacheFileBody(std::span<const uint8_t> bytes, std::string_view mark) {
  // Keeps the memcmp and both slices below within the bytes; 8 is the checksum's length.
  if (bytes.size() < mark.size() + 8) return std::nullopt;
  if (std::memcmp(bytes.data(), mark.data(), mark.size()) != 0) return std::nullopt;
  const std::span<const uint8_t> checked = bytes.first(bytes.size() - 8);
  platform::ByteReader tail(bytes.last(8));
  if (CacheU64(tail) != Checksum(checked)) return std::nullopt;
  return checked.subspan(mark.size());
}

std::optional<std::vector<uint8_t>> ReadCacheFile(const std::string& file) {
  if (file.empty()) return std::nullopt;
  return platform::ReadWholeFile(file, kMaxFileBytes);
}

bool WriteCacheFile(const std::string& file, std::span<const uint8_t> bytes) {
  const size_t slash = file.find_last_of('/');
  // A bare name, or a file directly under the root, has no folder to make.
  if (slash != std::string::npos && slash > 0) platform::MakePrivateFolders(file.substr(0, slash));
  return platform::WriteFileAtomicallyUnsynced(file, bytes, 0600);
}

void PutCacheU64(std::vector<uint8_t>& out, uint64_t value) {
  // Low half first, as CacheU64 reads it: 0x100000002 is stored as 2, then 1.
  platform::PutU32(out, static_cast<uint32_t>(value));
  platform::PutU32(out, static_cast<uint32_t>(value >> 32));
}

void PutCacheText(std::vector<uint8_t>& out, const std::string& text) {
  // CacheText refuses a greater length, so a text of 70000 bytes is stored as its first 65536.
  const size_t n = std::min<size_t>(text.size(), kMaxCacheText);
  platform::PutU32(out, static_cast<uint32_t>(n));
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

std::optional<uint64_t> CacheU64(platform::ByteReader& in) {
  const auto low = in.U32();
  const auto high = in.U32();
  if (!low || !high) return std::nullopt;
  return uint64_t{*low} | (uint64_t{*high} << 32);
}

bool CacheText(platform::ByteReader& in, std::string& text) {
  const auto n = in.U32();
  if (!n || *n > kMaxCacheText) return false;
  const auto bytes = in.Bytes(*n);
  if (!bytes) return false;
  text.assign(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  return true;
}

}  // namespace tam
