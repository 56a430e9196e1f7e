#include "platform/temp_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace tam::platform {
namespace {

constexpr char kLockName[] = ".lock";
// The lock file is made under this name and renamed to kLockName once it is locked, so a run
// that finds kLockName knows its lock is already held (or its owner is dead).
constexpr char kNewLockName[] = ".lock-new";
// Deeper trees than this are not ours to walk.
constexpr int kMaxDepth = 256;

std::vector<std::string> NamesIn(DIR* dir) {
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return names;
}

// Opens the folder `name` below `parent_fd` without following a link; a folder the owner made
// unreadable is opened after giving the owner access back.
int OpenSubfolder(int parent_fd, const std::string& name) {
  int fd = openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == EACCES && fchmodat(parent_fd, name.c_str(), 0700, 0) == 0)
    fd = openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  return fd;
}

// Removes everything inside the folder open as `fd` (which is closed here).
bool EmptyFolder(int fd, int depth) {
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return false;
  }
  bool ok = true;
  for (const std::string& name : NamesIn(dir)) {
    struct stat info;
    if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      ok = ok && errno == ENOENT;
      continue;
    }
    if (S_ISDIR(info.st_mode)) {
      const int sub = depth < kMaxDepth ? OpenSubfolder(fd, name) : -1;
      if (sub < 0 || !EmptyFolder(sub, depth + 1) || unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) ok = false;
    } else if (unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
      ok = false;
    }
  }
  closedir(dir);
  return ok;
}

bool IsAlphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// A folder left by an older version (no lock file), or by a run that died while locking it:
// only our own temporary files inside.
bool HoldsOnly(const std::string& folder, const std::vector<std::string>& allowed) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  const std::vector<std::string> names = NamesIn(dir);
  closedir(dir);
  return std::all_of(names.begin(), names.end(), [&allowed](const std::string& name) {
    return name == kNewLockName || std::find(allowed.begin(), allowed.end(), name) != allowed.end();
  });
}

}  // namespace

LockedTempFolder::LockedTempFolder(LockedTempFolder&& other) noexcept
    : path_(std::move(other.path_)), lock_fd_(other.lock_fd_) {
  other.path_.clear();
  other.lock_fd_ = -1;
}

LockedTempFolder& LockedTempFolder::operator=(LockedTempFolder&& other) noexcept {
  if (this != &other) {
    Remove();
    path_ = std::move(other.path_);
    lock_fd_ = other.lock_fd_;
    other.path_.clear();
    other.lock_fd_ = -1;
  }
  return *this;
}

LockedTempFolder LockedTempFolder::Make(const std::string& base, const std::string& prefix, int* error) {
  LockedTempFolder folder;
  std::string pattern = base + "/" + prefix + "-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    if (error) *error = errno;
    return folder;
  }
  const std::string new_lock = pattern + "/" + kNewLockName;
  const int fd = open(new_lock.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      std::rename(new_lock.c_str(), (pattern + "/" + kLockName).c_str()) != 0) {
    if (error) *error = errno;
    if (fd >= 0) close(fd);
    RemoveTree(pattern);
    return folder;
  }
  folder.path_ = pattern;
  folder.lock_fd_ = fd;
  return folder;
}

void LockedTempFolder::Remove() {
  if (!path_.empty()) RemoveTree(path_);
  path_.clear();
  // The lock goes last: until the folder is gone nobody else may take it for dead.
  if (lock_fd_ >= 0) close(lock_fd_);
  lock_fd_ = -1;
}

bool RemoveTree(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  if (!S_ISDIR(info.st_mode)) return unlink(path.c_str()) == 0 || errno == ENOENT;
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == EACCES && chmod(path.c_str(), 0700) == 0)
    fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool emptied = EmptyFolder(fd, 0);
  return (rmdir(path.c_str()) == 0 || errno == ENOENT) && emptied;
}

bool IsTempFolderName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + 7 || name.substr(0, prefix.size()) != prefix || name[prefix.size()] != '-')
    return false;
  const std::string_view tail = name.substr(prefix.size() + 1);
  return std::all_of(tail.begin(), tail.end(), IsAlphanumeric);
}

int RemoveDeadRunFolders(const std::string& base, const std::string& prefix,
                         const std::vector<std::string>& legacy_files, int legacy_min_age_seconds) {
  DIR* dir = opendir(base.c_str());
  if (!dir) return 0;
  std::vector<std::string> names = NamesIn(dir);
  closedir(dir);
  int removed = 0;
  const time_t now = std::time(nullptr);
  for (const std::string& name : names) {
    if (!IsTempFolderName(name, prefix)) continue;
    const std::string folder = base + "/" + name;
    struct stat info;
    // Never a link, never someone else's folder.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) continue;
    // Not blocking: a FIFO in the lock's place is opened at once (and locked like a file).
    const int lock = open((folder + "/" + kLockName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (lock >= 0) {
      // A running copy (of either edition, or a test) holds its lock: only dead runs' give way.
      if (flock(lock, LOCK_EX | LOCK_NB) == 0 && RemoveTree(folder)) ++removed;
      close(lock);
      continue;
    }
    if (errno != ENOENT) continue;
    // No lock file: a folder being made right now, or one from an older version.
    if (now - info.st_mtime < legacy_min_age_seconds || !HoldsOnly(folder, legacy_files)) continue;
    if (RemoveTree(folder)) ++removed;
  }
  return removed;
}

}  // namespace tam::platform
