#pragma once
// What the build puts into the program directory, for tests that check every shipped file.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace tam::testing_support {

// Every file below `folder` of the built program directory whose extension (".tam") is one
// of `extensions`, sorted; empty when the folder was not made.
inline std::vector<std::string> ShippedFiles(const std::string& folder, const std::vector<std::string>& extensions) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  const fs::path root = fs::path(TAMBALA_DATA_DIR) / folder;
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (std::find(extensions.begin(), extensions.end(), entry.path().extension().string()) != extensions.end())
      files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// The songs of the program's own format that ship in Album.
inline std::vector<std::string> ShippedSongs() { return ShippedFiles("Album", {".tam"}); }

}  // namespace tam::testing_support
