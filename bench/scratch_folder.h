#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace tam::bench {

// A folder of the system's temporary folder, named `prefix` and six random characters, that a
// benchmark fills and that is removed with its contents when the object goes.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    root_ = std::string(mkdtemp(pattern.data())) + "/";
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  // The folder's path, ending with '/'.
  const std::string& Root() const { return root_; }

 private:
  std::string root_;
};

}  // namespace tam::bench
