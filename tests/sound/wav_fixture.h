#pragma once
// Small WAVE files made by the tests, in a private temporary folder.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_io.h"

namespace tam::test {

struct WavParams {
  uint16_t format_tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 48000;
  uint16_t bits = 16;
  uint32_t fmt_bytes = 16;                  // bytes of fmt chunk written (cut or zero-padded)
  std::optional<uint32_t> fmt_size_claim;   // a fmt size other than the bytes written
  std::optional<uint32_t> data_size_claim;  // a data size other than the bytes written
  bool data_before_fmt = false;
};

inline std::vector<uint8_t> MakeWav(const WavParams& params, const std::vector<uint8_t>& data) {
  using platform::PutU16;
  using platform::PutU32;
  std::vector<uint8_t> fmt;
  PutU16(fmt, params.format_tag);
  PutU16(fmt, params.channels);
  PutU32(fmt, params.rate);
  const uint16_t block = static_cast<uint16_t>(params.channels * params.bits / 8);
  PutU32(fmt, params.rate * block);
  PutU16(fmt, block);
  PutU16(fmt, params.bits);
  fmt.resize(params.fmt_bytes, 0);

  std::vector<uint8_t> body;
  auto chunk = [&body](const char* id, uint32_t size, const std::vector<uint8_t>& bytes) {
    body.insert(body.end(), id, id + 4);
    PutU32(body, size);
    body.insert(body.end(), bytes.begin(), bytes.end());
    if (bytes.size() % 2 != 0) body.push_back(0);
  };
  const uint32_t data_size = params.data_size_claim.value_or(static_cast<uint32_t>(data.size()));
  if (params.data_before_fmt) chunk("data", data_size, data);
  chunk("fmt ", params.fmt_size_claim.value_or(params.fmt_bytes), fmt);
  chunk("LIST", 4, {'I', 'N', 'F', 'O'});  // a chunk to skip
  if (!params.data_before_fmt) chunk("data", data_size, data);

  std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
  PutU32(file, static_cast<uint32_t>(4 + body.size()));
  file.insert(file.end(), {'W', 'A', 'V', 'E'});
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// 16-bit mono samples whose value is their own index: every byte position is recognisable.
inline std::vector<uint8_t> IndexSamples16(size_t count) {
  std::vector<uint8_t> data;
  for (size_t i = 0; i < count; ++i) platform::PutU16(data, static_cast<uint16_t>(i));
  return data;
}

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tambala-sound-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Writes `bytes` to `name` in the folder and returns the full path.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string path = path_ + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace tam::test
