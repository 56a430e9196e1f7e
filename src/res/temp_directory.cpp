#include "res/temp_directory.h"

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
      if (folder_.Valid()) {
        path_ = folder_.Path() + "/";
        failure_.clear();
        return;
      }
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
