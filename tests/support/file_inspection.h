#pragma once
// Reading back what the program wrote to disk, for tests.
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

namespace tam::testing_support {

// The whole file as text ("" when it cannot be read).
inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The file's permission bits.
inline unsigned ModeOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

}  // namespace tam::testing_support
