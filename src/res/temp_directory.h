#pragma once
#include <string>

namespace tam::res {

// A private folder (mode 0700) for the program's temporary files; it and everything in it is
// removed when the object goes away.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  bool Valid() const { return !path_.empty(); }
  // The folder, ending with '/'.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace tam::res
