/*
 * Tests paths, makes folders and works out where the program's data, user files and cache lie. The
 * functions that find a folder return it with a closing '/', so callers append a file name
 * directly. They build on the small helpers here: WithSlash and Parent keep that slash in place,
 * and IsDirectory decides between the candidate places.
 */
#include "res/file_paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/settings_file.h"

namespace tam::res {
namespace {

// An empty string stays empty, since adding a slash would turn it into the root folder.
std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir.push_back('/');
  return dir;
}

// Keeps the slash: "/usr/games/x" gives "/usr/games/", and a bare "x" gives "./", so a name can be
// appended either way.
std::string Parent(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return "./";
  return path.substr(0, slash + 1);
}

}  // namespace

bool PathExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeDirectories(const std::string& path) {
  if (path.empty()) return false;
  if (IsDirectory(path)) return true;
  std::string partial;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    partial = path.substr(0, slash);
    // The result of mkdir is not tested: the check after the loop decides, which also accepts a
    // folder that another process made in the meantime. For an absolute path the first prefix is
    // empty and is skipped.
    if (!partial.empty() && !IsDirectory(partial)) mkdir(partial.c_str(), 0700);
    start = slash + 1;
  }
  return IsDirectory(path);
}

bool IsWritableDirectory(const std::string& dir) {
  return IsDirectory(dir) && access(dir.c_str(), W_OK | X_OK) == 0;
}

std::string ResolveCaseInsensitive(const std::string& path) {
  if (path.empty() || PathExists(path)) return path;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  std::string resolved = path[0] == '/' ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part.empty() || part == ".") continue;
    std::string candidate = resolved + part;
    if (!PathExists(candidate)) {
      // An empty prefix means a relative path whose first component is being looked up, so the
      // working directory is searched.
      DIR* dir = opendir(resolved.empty() ? "." : resolved.c_str());
      if (!dir) return path;
      bool found = false;
      while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, part.c_str()) == 0) {
          // The name is copied here because the entry belongs to the directory stream and is gone
          // after closedir.
          candidate = resolved + entry->d_name;
          found = true;
          break;
        }
      }
      closedir(dir);
      if (!found) return path;
    }
    resolved = candidate;
    // The slash goes between components; a path that ended in '/' has an empty last part, so it
    // keeps its slash.
    if (i + 1 < parts.size()) resolved.push_back('/');
  }
  return resolved;
}

std::string FindProgramDirectory(const std::string& executable_path) {
  if (const char* env = std::getenv("TAMBALA_DATA"); env && *env) return WithSlash(env);
  const std::string exe_dir = Parent(executable_path);
  if (IsDirectory(exe_dir + "Common")) return exe_dir;
  if (IsDirectory(exe_dir + "data")) return exe_dir + "data/";
  // An installed copy: the editions in /usr/games (or bin/), the data in share/games/tambala.
  for (const char* installed : {"../share/games/tambala", "../share/tambala"})
    if (IsDirectory(exe_dir + installed + "/Common")) return exe_dir + installed + "/";
  // No candidate was found, so this names a folder that is absent and the caller notices when it
  // opens something there.
  return exe_dir + "data/";
}

std::string FindUserDataDirectory(const std::string& program_name) {
  const std::string dir = WithSlash(platform::UserDataRoot()) + program_name + "/";
  MakeDirectories(dir);
  return dir;
}

// The closing '/' is relied on: CacheFolder in temp_directory.cpp drops the last character without
// looking at it.
std::string FindUserCacheDirectory(const std::string& program_name) {
  return WithSlash(platform::UserCacheRoot()) + program_name + "/";
}

}  // namespace tam::res
