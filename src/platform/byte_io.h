#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/regular_file.h"

namespace tam::platform {

// Little-endian reads from a byte span that never go past its end.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  size_t Position() const { return position_; }
  size_t Remaining() const { return bytes_.size() - position_; }
  bool Seek(size_t position) {
    if (position > bytes_.size()) return false;
    position_ = position;
    return true;
  }
  bool Skip(size_t count) { return count <= Remaining() && Seek(position_ + count); }
  std::optional<uint8_t> U8() {
    if (Remaining() < 1) return std::nullopt;
    return bytes_[position_++];
  }
  std::optional<uint16_t> U16() {
    if (Remaining() < 2) return std::nullopt;
    uint16_t v = static_cast<uint16_t>(bytes_[position_] | (bytes_[position_ + 1] << 8));
    position_ += 2;
    return v;
  }
  std::optional<uint32_t> U32() {
    if (Remaining() < 4) return std::nullopt;
    uint32_t v = static_cast<uint32_t>(bytes_[position_]) |
                 (static_cast<uint32_t>(bytes_[position_ + 1]) << 8) |
                 (static_cast<uint32_t>(bytes_[position_ + 2]) << 16) |
                 (static_cast<uint32_t>(bytes_[position_ + 3]) << 24);
    position_ += 4;
    return v;
  }
  std::optional<std::span<const uint8_t>> Bytes(size_t count) {
    if (Remaining() < count) return std::nullopt;
    auto out = bytes_.subspan(position_, count);
    position_ += count;
    return out;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
};

// Little-endian appends.
inline void PutU8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
inline void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Whole-file helpers. Each reads only a regular file and opens it through RegularFile, so a
// FIFO or a device in the file's place is refused at once and never waits; `failure` (when
// given) says why a read failed.
// The whole regular file at `path`; nullopt when it cannot be read or holds more than
// `max_bytes`.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t max_bytes = size_t{1} << 30,
                                                  FileFailure* failure = nullptr);
// Reads the whole regular file at `path` into `bytes` (replacing what it held and keeping its
// capacity, so a reader of many files allocates little); false when it cannot be read, is not a
// regular file, or holds more than `max_bytes`.
bool ReadWholeFileInto(const std::string& path, size_t max_bytes, std::vector<uint8_t>& bytes,
                       FileFailure* failure = nullptr);
// The first `max_bytes` of a regular file (all of it when smaller); `cut` tells whether more
// followed. nullopt when the file cannot be read (errno then says why: ENOENT for a missing
// file, something else for one that is there, also for one that is not a regular file).
std::optional<std::vector<uint8_t>> ReadFileHead(const std::string& path, size_t max_bytes, bool& cut,
                                                 FileFailure* failure = nullptr);
// Writes the file whole or not at all: a temporary file beside it, flushed, then renamed.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                         unsigned mode = 0644);
// The same without waiting until the bytes are on the disk before the rename, for files that
// may be lost but are never seen half written (a cache: after a crash it may be found empty,
// and is then rebuilt).
bool WriteFileAtomicallyUnsynced(const std::string& path, std::span<const uint8_t> bytes, unsigned mode = 0644);
// True for the name of a temporary file WriteFileAtomically makes for a file named like one of
// `target_patterns` (shell patterns such as "*.sco"): "<target>.tmp-XXXXXX".
bool IsWriteTemporaryName(std::string_view name, const std::vector<std::string>& target_patterns);
// Removes from `folder` the temporary files of whole-file writes (named as above, regular files
// of this user) that were last written at least `min_age_seconds` ago, so that no write can
// still be in flight; answers how many.
int RemoveStaleWriteTemporaries(const std::string& folder, const std::vector<std::string>& target_patterns,
                                int min_age_seconds);

}  // namespace tam::platform
