#include "res/temp_directory.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tam::res {

TempDirectory::TempDirectory() {
  std::string base;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) base = runtime;
  else if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) base = tmp;
  else base = "/tmp";
  std::string pattern = base + "/tambala-XXXXXX";
  if (mkdtemp(pattern.data())) path_ = pattern + "/";
}

TempDirectory::~TempDirectory() {
  if (path_.empty()) return;
  if (DIR* dir = opendir(path_.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") unlink((path_ + name).c_str());
    }
    closedir(dir);
  }
  rmdir(path_.c_str());
}

}  // namespace tam::res
