#include "platform/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>

namespace tam::platform {
namespace {

// The errno a refused file leaves: a folder says so, anything else is an invalid argument to
// a reader of files.
int NotRegularErrno(mode_t type) { return S_ISDIR(type) ? EISDIR : EINVAL; }

FileFailure FailureOfErrno(int error, FollowLinks links) {
  FileFailure failure;
  failure.error = error;
  if (error == ENOENT) {
    failure.kind = FileFailure::Kind::kMissing;
  } else if (error == ELOOP && links == FollowLinks::kNo) {
    // O_NOFOLLOW met a link: refused for being one, not for looping.
    failure.kind = FileFailure::Kind::kNotRegular;
    failure.type = S_IFLNK;
    failure.error = 0;
  } else if (error == ELOOP) {
    failure.kind = FileFailure::Kind::kLinkLoop;
  } else {
    failure.kind = FileFailure::Kind::kUnreadable;
  }
  return failure;
}

// Fills `failure` for what `info` describes; true when it is a regular file within the limit.
bool Acceptable(const struct stat& info, uint64_t max_bytes, FileFailure& failure) {
  if (!S_ISREG(info.st_mode)) {
    failure.kind = FileFailure::Kind::kNotRegular;
    failure.type = info.st_mode & S_IFMT;
    errno = NotRegularErrno(failure.type);
    return false;
  }
  if (static_cast<uint64_t>(info.st_size) > max_bytes) {
    failure.kind = FileFailure::Kind::kTooLarge;
    failure.limit = max_bytes;
    errno = EFBIG;
    return false;
  }
  return true;
}

std::string SizeText(uint64_t bytes) {
  constexpr uint64_t kKiB = 1024;
  constexpr uint64_t kMiB = kKiB * 1024;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

std::string FileFailure::Text(std::string_view wanted) const {
  switch (kind) {
    case Kind::kNone: return "can be read";
    case Kind::kMissing: return "does not exist";
    case Kind::kNotRegular: return std::string("is ") + FileTypeName(type) + ", not " + std::string(wanted);
    case Kind::kLinkLoop: return "is a link that loops";
    case Kind::kTooLarge: return "is larger than " + SizeText(limit);
    case Kind::kUnreadable: {
      std::string reason = std::strerror(error);
      if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
      return "cannot be read: " + reason;
    }
  }
  return "cannot be read";
}

const char* FileTypeName(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG: return "a regular file";
    case S_IFDIR: return "a folder";
    case S_IFIFO: return "a FIFO";
    case S_IFCHR: return "a character device";
    case S_IFBLK: return "a block device";
    case S_IFSOCK: return "a socket";
    case S_IFLNK: return "a symbolic link";
  }
  return "a file of an unknown kind";
}

RegularFile RegularFile::Open(const std::string& path, uint64_t max_bytes, FollowLinks links) {
  RegularFile file;
  // O_NONBLOCK: opening a FIFO waits for a writer, some devices wait for their line; neither
  // may hold the program. O_NOCTTY: a terminal put in place never becomes ours.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (links == FollowLinks::kNo) flags |= O_NOFOLLOW;
  int fd;
  do {
    fd = open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    file.failure_ = FailureOfErrno(error, links);
    // A socket answers ENXIO, a device without its driver ENXIO or ENODEV: say what it is.
    struct stat info {};
    if (file.failure_.kind == FileFailure::Kind::kUnreadable && stat(path.c_str(), &info) == 0 &&
        !S_ISREG(info.st_mode)) {
      file.failure_ = {FileFailure::Kind::kNotRegular, 0, static_cast<mode_t>(info.st_mode & S_IFMT)};
    }
    errno = error;
    return file;
  }
  if (fstat(fd, &file.info_) != 0) {
    const int error = errno;
    close(fd);
    file.failure_ = FailureOfErrno(error, links);
    errno = error;
    return file;
  }
  if (!Acceptable(file.info_, max_bytes, file.failure_)) {
    const int error = errno;
    close(fd);
    errno = error;
    return file;
  }
  // Reads wait for their bytes as reads of a file do (some file systems honour the flag).
  const int status = fcntl(fd, F_GETFL);
  if (status >= 0) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  file.fd_ = fd;
  return file;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) close(fd_);
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), info_(other.info_), failure_(other.failure_) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    info_ = other.info_;
    failure_ = other.failure_;
  }
  return *this;
}

FILE* RegularFile::ReleaseAsStream() {
  if (fd_ < 0) return nullptr;
  FILE* stream = fdopen(fd_, "rb");
  if (!stream) close(fd_);
  fd_ = -1;
  return stream;
}

bool StatRegularFile(const std::string& path, uint64_t max_bytes, struct stat& info, FileFailure* failure) {
  FileFailure found;
  if (stat(path.c_str(), &info) != 0) {
    const int error = errno;
    found = FailureOfErrno(error, FollowLinks::kYes);
    if (failure) *failure = found;
    errno = error;
    return false;
  }
  const bool ok = Acceptable(info, max_bytes, found);
  if (failure) *failure = found;
  return ok;
}

}  // namespace tam::platform
