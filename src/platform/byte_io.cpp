/*
 * Reads regular files up to a byte limit, replaces files in one step, and clears away temporaries
 * that interrupted writes left. The read functions share one loop, which tries for a byte beyond
 * the limit to learn whether more follows. Writes fill a temporary beside the target and rename it
 * over the target, so a reader finds the old contents or the new. The clean-up knows temporaries
 * by the suffix the writer gives them, so both must change together.
 */
#include "platform/byte_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/regular_file.h"

namespace tam::platform {
namespace {
// WriteFileAtomically's temporaries: "<target>" + kWriteTemporaryMark + six letters or digits
// (mkstemp's XXXXXX).
constexpr std::string_view kWriteTemporaryMark = ".tmp-";

// Reads what `file` holds, up to `max_bytes`, into `bytes` (keeping its capacity); `cut` tells
// whether more followed. False when a read fails.
bool ReadUpTo(const RegularFile& file, size_t max_bytes, std::vector<uint8_t>& bytes, bool& cut) {
  cut = false;
  // The size is a hint: a file that grows or shrinks while it is read is read as it is.
  const uint64_t hint = static_cast<uint64_t>(file.Info().st_size);
  // One byte more than expected: for a file of 100 bytes the first read fills 100 of 101, and the
  // next returns 0 at the end without growing the buffer. `max_bytes` must be below the largest
  // size_t, or the addition wraps.
  bytes.resize(static_cast<size_t>(std::min<uint64_t>(hint, max_bytes)) + 1);
  size_t done = 0;
  for (;;) {
    // A full buffer means that the limit is passed or that the file outgrew its hint; in the
    // second case it doubles, at most to one past the limit.
    if (done == bytes.size()) {
      if (done > max_bytes) break;
      bytes.resize(std::min(max_bytes + 1, bytes.size() * 2));
    }
    const ssize_t n = read(file.Descriptor(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  if (done > max_bytes) {
    cut = true;
    done = max_bytes;
  }
  bytes.resize(done);
  return true;
}

void Report(FileFailure* out, const FileFailure& failure) {
  if (out) *out = failure;
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadFileHead(const std::string& path, size_t max_bytes, bool& cut,
                                                 FileFailure* failure) {
  cut = false;
  const RegularFile file = RegularFile::Open(path);
  Report(failure, file.Failure());
  if (!file.Valid()) return std::nullopt;
  std::vector<uint8_t> bytes;
  if (!ReadUpTo(file, max_bytes, bytes, cut)) {
    const int error = errno;
    Report(failure, {FileFailure::Kind::kUnreadable, error});
    errno = error;
    return std::nullopt;
  }
  return bytes;
}

bool ReadWholeFileInto(const std::string& path, size_t max_bytes, std::vector<uint8_t>& bytes, FileFailure* failure) {
  bytes.clear();
  const RegularFile file = RegularFile::Open(path, max_bytes);
  Report(failure, file.Failure());
  if (!file.Valid()) return false;
  bool cut = false;
  if (!ReadUpTo(file, max_bytes, bytes, cut)) {
    const int error = errno;
    Report(failure, {FileFailure::Kind::kUnreadable, error});
    errno = error;
    return false;
  }
  if (cut) {
    // It grew past the limit while it was read.
    bytes.clear();
    Report(failure, {FileFailure::Kind::kTooLarge, 0, 0, max_bytes});
    errno = EFBIG;
    return false;
  }
  return true;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t max_bytes, FileFailure* failure) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFileInto(path, max_bytes, bytes, failure)) return std::nullopt;
  return bytes;
}

namespace {

bool WriteWhole(const std::string& path, std::span<const uint8_t> bytes, unsigned mode, bool sync) {
  std::string temp = path + std::string(kWriteTemporaryMark) + "XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  // mkstemp creates the file with mode 0600; fchmod sets the wanted mode exactly, whatever the
  // umask.
  bool ok = fchmod(fd, mode) == 0;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  // Without the flush, a crash after the rename could leave the target's name on a file whose
  // bytes never reached the disk.
  if (ok && sync && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) unlink(temp.c_str());
  return ok;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, unsigned mode) {
  return WriteWhole(path, bytes, mode, true);
}

bool WriteFileAtomicallyUnsynced(const std::string& path, std::span<const uint8_t> bytes, unsigned mode) {
  return WriteWhole(path, bytes, mode, false);
}

bool IsWriteTemporaryName(std::string_view name, const std::vector<std::string>& target_patterns) {
  constexpr size_t kRandomLength = 6;
  const size_t tail = kWriteTemporaryMark.size() + kRandomLength;
  // For "a.sco.tmp-Ab12Cd" the tail is 5 + 6 = 11 characters, which leaves the target "a.sco"; a
  // name that is all tail has no target and is refused.
  if (name.size() <= tail || name.substr(name.size() - tail, kWriteTemporaryMark.size()) != kWriteTemporaryMark)
    return false;
  const std::string_view random = name.substr(name.size() - kRandomLength);
  if (!std::all_of(random.begin(), random.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      }))
    return false;
  const std::string target(name.substr(0, name.size() - tail));
  return std::any_of(target_patterns.begin(), target_patterns.end(), [&target](const std::string& pattern) {
    // FNM_PERIOD makes a leading dot match only a written dot, so "*.sco" does not cover ".a.sco".
    return fnmatch(pattern.c_str(), target.c_str(), FNM_PERIOD) == 0;
  });
}

int RemoveStaleWriteTemporaries(const std::string& folder, const std::vector<std::string>& target_patterns,
                                int min_age_seconds) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  // On success the DIR owns `fd`, and closedir closes it; the calls below use it so that they act
  // on this folder even if its path is renamed.
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return 0;
  }
  const time_t now = std::time(nullptr);
  int removed = 0;
  while (dirent* entry = readdir(dir)) {
    if (!IsWriteTemporaryName(entry->d_name, target_patterns)) continue;
    struct stat info;
    // A symbolic link is judged as itself, not by its target, and so is passed over.
    if (fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != geteuid())
      continue;
    // An age of 0 or less turns this test off; a time in the future counts as too new.
    if (min_age_seconds > 0 && now - info.st_mtime < min_age_seconds) continue;
    if (unlinkat(fd, entry->d_name, 0) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

}  // namespace tam::platform
