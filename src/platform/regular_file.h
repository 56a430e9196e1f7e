#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tam::platform {

// Why a file could not be read, for one line of a message.
struct FileFailure {
  enum class Kind { kNone, kMissing, kNotRegular, kLinkLoop, kTooLarge, kUnreadable };
  Kind kind = Kind::kNone;
  int error = 0;       // the errno of the failed call (kMissing, kLinkLoop, kUnreadable)
  mode_t type = 0;     // what is there instead (kNotRegular): S_IFIFO, S_IFDIR, S_IFCHR...
  uint64_t limit = 0;  // the most bytes that were allowed (kTooLarge)

  // The reason as a sentence's verb phrase about the file: "does not exist", "is a FIFO, not
  // <wanted>", "is a link that loops", "is larger than 64 MiB", "cannot be read: permission
  // denied".
  std::string Text(std::string_view wanted = "a regular file") const;
};

// What a file's type is called in a message: "a FIFO", "a folder", "a character device",
// "a block device", "a socket", "a symbolic link", "a regular file".
const char* FileTypeName(mode_t mode);

// Whether to open the file a symbolic link leads to, or refuse the link.
enum class FollowLinks { kYes, kNo };

// A regular file open for reading. Every reader of a file that someone other than this program
// may have put in place (the player's files, the program directory's) opens it here: the open
// never waits (a FIFO, a device or a socket in its place is opened without blocking, seen by
// fstat and refused at once) and reads from the descriptor block as usual.
class RegularFile {
 public:
  // Opens `path`; when it is not a regular file of at most `max_bytes` (or cannot be opened)
  // the object is not Valid, Failure() says why and errno is ENOENT for a missing file and
  // another non-zero value for everything else.
  static RegularFile Open(const std::string& path, uint64_t max_bytes = UINT64_MAX,
                          FollowLinks links = FollowLinks::kYes);

  RegularFile() = default;
  ~RegularFile();
  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  bool Valid() const { return fd_ >= 0; }
  // The open descriptor (close-on-exec, blocking); -1 when not Valid.
  int Descriptor() const { return fd_; }
  // What fstat said of the open file (its size, owner, mode, times).
  const struct stat& Info() const { return info_; }
  const FileFailure& Failure() const { return failure_; }
  // A C stream ("rb") that takes the descriptor over and must be fclosed; null when not Valid
  // or when the stream cannot be made (the descriptor is closed then).
  FILE* ReleaseAsStream();

 private:
  int fd_ = -1;
  struct stat info_ {};
  FileFailure failure_;
};

// Whether `path` (links followed) is a regular file of at most `max_bytes`, from stat alone
// (nothing is opened, so nothing can wait); `info` receives what stat said, `failure` (when
// given) why not. For scans that look at many files before reading any.
bool StatRegularFile(const std::string& path, uint64_t max_bytes, struct stat& info,
                     FileFailure* failure = nullptr);

}  // namespace tam::platform
