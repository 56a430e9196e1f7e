#include "song/library_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/regular_file.h"
#include "platform/trace.h"

namespace tam {
namespace {

unsigned char Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c; }

}  // namespace

int CompareFolded(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int d = Fold(static_cast<unsigned char>(a[i])) - Fold(static_cast<unsigned char>(b[i]));
    if (d != 0) return d;
  }
  // A shorter text is a prefix of the longer one here: it sorts first, as its terminator would.
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool EndsWithFolded(const std::string& path, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return path.size() >= n && CompareFolded(path.substr(path.size() - n), suffix) == 0;
}

std::string LastPathPart(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string BaseName(const std::string& path) {
  std::string base = LastPathPart(path);
  if (const size_t dot = base.find_last_of('.'); dot != std::string::npos) base.erase(dot);
  return base;
}

std::vector<FolderItem> ListLibraryFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<FolderItem> items;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name == "." || name == "..") continue;
    std::error_code type_ec;
    // Follows links: a link to a folder lists as a folder, a dangling link as a file that
    // will not open; a link that loops is neither.
    const bool is_folder = it->is_directory(type_ec);
    if (type_ec == std::errc::too_many_symbolic_link_levels) {
      platform::Trace("Left out %s/%s: it is a link that loops\n", folder.c_str(), name.c_str());
      continue;
    }
    items.push_back({is_folder && !type_ec, folder + "/" + name});
  }
  // A folder that is not there lists nothing without a word; one that is there is named.
  if (ec && ec != std::errc::no_such_file_or_directory) {
    const platform::FileFailure failure{platform::FileFailure::Kind::kUnreadable, ec.value()};
    platform::Trace("Left out the contents of %s: it %s\n", folder.c_str(), failure.Text().c_str());
  }
  // Same-named entries fold equal only in letter case; order those by their bytes so that the
  // first one scanned does not depend on the file system.
  std::sort(items.begin(), items.end(), [](const FolderItem& a, const FolderItem& b) {
    const int order = CompareFolded(a.path, b.path);
    return order != 0 ? order < 0 : a.path < b.path;
  });
  return items;
}

bool ReadableLibraryFile(const std::string& path, uint64_t max_bytes, std::string_view wanted, struct stat* found) {
  struct stat info;
  platform::FileFailure failure;
  if (platform::StatRegularFile(path, max_bytes, info, &failure)) {
    if (found) *found = info;
    return true;
  }
  if (failure.kind != platform::FileFailure::Kind::kMissing)
    platform::Trace("Left out %s: it %s\n", path.c_str(), failure.Text(wanted).c_str());
  return false;
}

bool FolderGuard::Enter(const std::string& folder, int depth) {
  if (depth > kMaxDepth) {
    platform::Trace("Left out %s: it is more than %d folders deep\n", folder.c_str(), kMaxDepth);
    return false;
  }
  std::error_code ec;
  const auto resolved = std::filesystem::canonical(folder, ec);
  // A folder whose path cannot be resolved cannot be listed either; let the listing say so.
  if (ec) return true;
  if (seen_.insert(resolved.string()).second) return true;
  platform::Trace("Left out %s: it leads to %s, which is scanned already\n", folder.c_str(), resolved.c_str());
  return false;
}

}  // namespace tam
