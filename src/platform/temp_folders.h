#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tam::platform {

// A private folder "<base>/<prefix>-XXXXXX" (mode 0700, made with mkdtemp) that a run holds
// locked for its whole life: an flock on the file ".lock" inside it. A later run that can take
// that lock knows the folder's owner is dead. The folder and all below it go with the object.
class LockedTempFolder {
 public:
  LockedTempFolder() = default;
  ~LockedTempFolder() { Remove(); }
  LockedTempFolder(LockedTempFolder&& other) noexcept;
  LockedTempFolder& operator=(LockedTempFolder&& other) noexcept;
  LockedTempFolder(const LockedTempFolder&) = delete;
  LockedTempFolder& operator=(const LockedTempFolder&) = delete;

  // Makes and locks a new folder under `base` (an absolute path); on failure answers an empty
  // object and sets *error to the errno of the step that failed.
  static LockedTempFolder Make(const std::string& base, const std::string& prefix, int* error);

  bool Valid() const { return !path_.empty(); }
  // The folder, without a trailing '/'; empty when none.
  const std::string& Path() const { return path_; }
  // Removes the folder and everything below it, then lets the lock go (nothing when none).
  void Remove();

 private:
  std::string path_;
  int lock_fd_ = -1;
};

// Removes `path` and everything below it without following symbolic links; answers whether
// nothing is left.
bool RemoveTree(const std::string& path);

// True for "<prefix>-XXXXXX" with six letters or digits, as mkdtemp makes them.
bool IsTempFolderName(std::string_view name, std::string_view prefix);

// Removes the folders "<prefix>-XXXXXX" under `base` that belong to this user and whose run is
// dead: their lock can be taken. A folder without a lock file (made by an older version) is
// removed only when it holds nothing but the files named in `legacy_files` and has not changed
// for `legacy_min_age_seconds`. Answers how many folders were removed.
int RemoveDeadRunFolders(const std::string& base, const std::string& prefix,
                         const std::vector<std::string>& legacy_files, int legacy_min_age_seconds);

}  // namespace tam::platform
