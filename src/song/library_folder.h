#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace tam {

// One name found in a library folder.
struct FolderItem {
  bool is_folder = false;  // a folder, or a link to one
  std::string path;        // "<folder>/<name>"
};

// The library's folder listing: every name but "." and "..", sorted by the library's name
// order so that a scan is the same on every file system. A folder that cannot be read (or
// stops being readable part way) answers what could be read, possibly nothing, with one trace
// line; a link that loops is left out with one trace line.
std::vector<FolderItem> ListLibraryFolder(const std::string& folder);

// Whether the file at `path` (links followed) is a regular file of at most `max_bytes` that a
// scan may read. One that is there but is not (a FIFO or a device of a song's name, a link
// that loops, a file too large) is left out with one trace line ("Left out <path>: it is a
// FIFO, not <wanted>"); a name that leads nowhere is left out without one.
// `found`, when given, gets what stat found of a readable file.
bool ReadableLibraryFile(const std::string& path, uint64_t max_bytes, std::string_view wanted = "a song file",
                         struct stat* found = nullptr);

// Keeps a scan from entering one folder twice (a link that leads back up, or two links to the
// same folder) and from going deeper than kMaxDepth folders.
class FolderGuard {
 public:
  static constexpr int kMaxDepth = 128;

  // True when the folder at `depth` (0 for the scan's first folder) may be scanned; it is
  // remembered, so the next call for it (by any path) answers false. A folder refused (too
  // deep, or scanned already) is traced with one line.
  bool Enter(const std::string& folder, int depth);

 private:
  std::set<std::string> seen_;  // folders by their resolved path
};

// The text after the last '/' (the whole text without one).
std::string LastPathPart(const std::string& path);
// The file name without its folder and without its extension (the text from the last '.').
std::string BaseName(const std::string& path);
// True when the last characters of `path` are `suffix`, with A-Z and a-z the same.
bool EndsWithFolded(const std::string& path, const char* suffix);
// Negative, 0 or positive: byte by byte as unsigned values after turning A-Z into a-z (and
// nothing else), so '_' sorts before the letters.
int CompareFolded(const std::string& a, const std::string& b);

}  // namespace tam
