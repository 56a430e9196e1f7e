#include "platform/byte_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace tam::platform {

std::optional<std::vector<uint8_t>> ReadFileHead(const std::string& path, size_t max_bytes, bool& cut) {
  cut = false;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::nullopt;
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    if (bytes.size() + got > max_bytes) {
      bytes.insert(bytes.end(), chunk, chunk + (max_bytes - bytes.size()));
      cut = true;
      break;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  return bytes;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t max_bytes) {
  bool cut = false;
  auto bytes = ReadFileHead(path, max_bytes, cut);
  if (cut) return std::nullopt;
  return bytes;
}

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, unsigned mode) {
  std::string temp = path + ".tmp-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = fchmod(fd, mode) == 0;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) unlink(temp.c_str());
  return ok;
}

}  // namespace tam::platform
