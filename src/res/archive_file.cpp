/*
 * Reads a pack file: a 32-bit entry count, a table of offset and name records, and the members'
 * bytes. OpenWith loads the table into memory and keeps the stream open; Extract finds a name's
 * index and ExtractEntry copies that member to a file. No length is stored: a member ends where
 * the next entry's offset begins, so the last entry only marks an end.
 */
#include "res/archive_file.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/byte_io.h"
#include "platform/regular_file.h"

namespace tam::res {
namespace {
constexpr size_t kSongNameField = 16;
constexpr size_t kSongNameCompare = 13;
}  // namespace

ArchiveFile::ArchiveFile(std::string temp_dir) : temp_dir_(std::move(temp_dir)) {}

ArchiveFile::~ArchiveFile() {
  if (open_) ArchiveFile::Close();
  ArchiveFile::DeleteTempFiles();
}

// The directory is prefixed as it stands, so it must end with its own slash; a missing file is
// ignored.
void ArchiveFile::DeleteTempFiles() {
  unlink((temp_dir_ + "mid.tmp").c_str());
  unlink((temp_dir_ + "inf.tmp").c_str());
}

bool ArchiveFile::Open(const std::string& path) { return OpenWith(path, kSongNameField); }

bool ArchiveFile::OpenWith(const std::string& path, size_t name_size) {
  if (open_) return false;
  FILE* file = platform::RegularFile::Open(path).ReleaseAsStream();
  if (!file) return false;
  uint8_t count_bytes[4];
  if (std::fread(count_bytes, 1, 4, file) != 4) {
    std::fclose(file);
    return false;
  }
  platform::ByteReader count_reader(count_bytes);
  const uint32_t count = *count_reader.U32();
  const size_t entry_size = 4 + name_size;
  // A directory can never be larger than the file that holds it.
  if (std::fseek(file, 0, SEEK_END) != 0) {
    std::fclose(file);
    return false;
  }
  const long file_size = std::ftell(file);
  // Dividing keeps the size check from overflowing: with 20-byte entries, a 44-byte file allows
  // (44 - 4) / 20 = 2. The second limit keeps the count within the int that count_ holds.
  if (file_size < 4 || count > static_cast<uint64_t>(file_size - 4) / entry_size ||
      count > static_cast<uint32_t>(INT32_MAX)) {
    std::fclose(file);
    return false;
  }
  std::fseek(file, 4, SEEK_SET);
  std::vector<uint8_t> raw(count * entry_size);
  if (!raw.empty() && std::fread(raw.data(), 1, raw.size(), file) != raw.size()) {
    std::fclose(file);
    return false;
  }
  // Members change only after every read has succeeded, so a failed open leaves the object closed.
  directory_.clear();
  directory_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = raw.data() + i * entry_size;
    Entry entry;
    entry.offset = static_cast<uint32_t>(e[0] | (e[1] << 8) | (e[2] << 16)) | (static_cast<uint32_t>(e[3]) << 24);
    // A name may fill its field without a terminating zero, so the field size bounds the scan.
    size_t len = 0;
    while (len < name_size && e[4 + len] != 0) ++len;
    entry.name.assign(reinterpret_cast<const char*>(e + 4), len);
    directory_.push_back(std::move(entry));
  }
  pack_ = file;
  count_ = static_cast<int>(count);
  open_ = true;
  return true;
}

void ArchiveFile::Close() {
  if (pack_) std::fclose(pack_);
  pack_ = nullptr;
  directory_.clear();
  count_ = 0;
  open_ = false;
}

int ArchiveFile::Find(const std::string& name, size_t compare_length) const {
  // Stops before the last entry, so ExtractEntry can read index + 1 for whatever is found here.
  for (size_t i = 0; i + 1 < directory_.size(); ++i)
    if (strncasecmp(directory_[i].name.c_str(), name.c_str(), compare_length) == 0) return static_cast<int>(i);
  return -1;
}

bool ArchiveFile::Extract(const std::string& name, const std::string& destination) {
  return ExtractEntry(Find(name, kSongNameCompare), destination);
}

bool ArchiveFile::ExtractEntry(int index, const std::string& destination) {
  // After a false result, zero here means the member was not found or not reachable; otherwise it
  // holds the output file's errno.
  write_error_ = 0;
  if (!open_ || index < 0) return false;
  const uint32_t start = directory_[index].offset;
  const uint32_t end = directory_[index + 1].offset;
  // The directory's claim is only an upper bound: the member is copied in pieces of a fixed
  // size while the file lasts, so a member that claims gigabytes costs what the file holds.
  size_t left = end > start ? end - start : 0;
  if (left > 0 && std::fseek(pack_, static_cast<long>(start), SEEK_SET) != 0) return false;
  int out = open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) {
    write_error_ = errno;
    return false;
  }
  uint8_t piece[65536];
  // A member cut short by the end of the file is extracted as far as it goes.
  while (write_error_ == 0 && left > 0) {
    const size_t got = std::fread(piece, 1, std::min(left, sizeof piece), pack_);
    if (got == 0) break;
    left -= got;
    size_t done = 0;
    while (done < got) {
      const ssize_t n = write(out, piece + done, got - done);
      if (n <= 0) {
        write_error_ = n < 0 ? errno : ENOSPC;
        break;
      }
      done += static_cast<size_t>(n);
    }
  }
  // Closing can report a delayed write failure, but an earlier error is kept.
  if (close(out) != 0 && write_error_ == 0) write_error_ = errno;
  return write_error_ == 0;
}

}  // namespace tam::res
