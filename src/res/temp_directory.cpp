#include "res/temp_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "res/file_paths.h"

namespace tam::res {
namespace {

// An environment variable that names an absolute folder, else "".
std::string AbsoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? value : "";
}

// The program's own cache folder, without its '/'.
std::string CacheFolder(const std::string& program_name) {
  std::string cache = FindUserCacheDirectory(program_name);
  cache.pop_back();
  return cache;
}

// The system's folder for temporary files.
std::string SystemTempFolder() {
  const std::string tmp = AbsoluteFromEnvironment("TMPDIR");
  return tmp.empty() ? "/tmp" : tmp;
}

// Whether files can be written in `folder`: a folder on a full file system can still be made
// (it takes no data blocks), but nothing can be written in it. 0 when the probe file took its
// bytes, else the errno of the write that failed. The probe is removed either way.
int WriteProbe(const std::string& folder) {
  // One disk block's worth: a file system that cannot take that takes no file.
  constexpr size_t kProbeBytes = 512;
  const std::string path = folder + "/.probe";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  const char bytes[kProbeBytes] = {};
  int error = 0;
  size_t done = 0;
  while (error == 0 && done < kProbeBytes) {
    const ssize_t n = write(fd, bytes + done, kProbeBytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) error = n < 0 ? errno : ENOSPC;
    else done += static_cast<size_t>(n);
  }
  if (close(fd) != 0 && error == 0) error = errno;
  unlink(path.c_str());
  return error;
}

}  // namespace

std::vector<std::string> TempDirectory::Bases(const std::string& program_name) {
  std::vector<std::string> bases;
  if (std::string runtime = AbsoluteFromEnvironment("XDG_RUNTIME_DIR"); !runtime.empty()) bases.push_back(runtime);
  bases.push_back(CacheFolder(program_name));
  bases.push_back(SystemTempFolder());
  return bases;
}

TempDirectory::TempDirectory() { MakeIn({SystemTempFolder()}, ""); }

TempDirectory::TempDirectory(const std::string& program_name) { MakeIn(Bases(program_name), CacheFolder(program_name)); }

void TempDirectory::MakeIn(const std::vector<std::string>& bases, const std::string& own_folder) {
  for (const std::string& base : bases) {
    int error = 0;
    // The cache folder is the program's own and may not exist yet; the others are the system's.
    errno = 0;
    if (base == own_folder && !MakeDirectories(base)) error = errno ? errno : ENOTDIR;
    if (error == 0) {
      folder_ = platform::LockedTempFolder::Make(base, kFolderPrefix, &error);
      // Made is not enough: the next place is tried also when nothing can be written here.
      if (folder_.Valid()) error = WriteProbe(folder_.Path());
      if (folder_.Valid() && error == 0) {
        path_ = folder_.Path() + "/";
        failure_.clear();
        return;
      }
      folder_.Remove();
    }
    if (!failure_.empty()) failure_ += "; ";
    failure_ += base + ": " + std::strerror(error);
  }
}

void TempDirectory::Remove() {
  folder_.Remove();
  path_.clear();
}

}  // namespace tam::res
