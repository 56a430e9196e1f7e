#pragma once
// What the fuzz targets share: a check that aborts (so that libFuzzer reports the input), a
// private temporary folder for readers that take a path, and a seed writer's output.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tam::fuzz {

inline void Require(bool condition) {
  if (!condition) std::abort();
}

// A folder of this process only (mode 0700, made once under $TMPDIR or /tmp, never the working
// directory), removed with everything in it when the process exits normally. Ends with '/'.
inline const std::string& PrivateFolder() {
  static const std::string folder = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/tambala-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("tambala fuzz: cannot make a private temporary folder");
      std::abort();
    }
    static const std::string made = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    return pattern + "/";
  }();
  return folder;
}

// Writes `bytes` to `path` (replacing it); false when it cannot.
inline bool WriteBytes(const std::string& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The size of the file at `path`, or -1 when it does not exist.
inline long long FileSize(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? -1 : static_cast<long long>(size);
}

// The folder of a seed writer's command line, `<program> <folder>`; nothing (after a usage line
// on standard error) for any other line. The writers know no options: an argument that starts
// with '-' (--help, a misspelt option) is refused rather than made into a folder of that name.
inline std::optional<std::filesystem::path> SeedFolder(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
    const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "seeds";
    std::fprintf(stderr, "usage: %s <folder>\n", program.c_str());
    return std::nullopt;
  }
  return std::filesystem::path(argv[1]);
}

// The main of a seed writer: `<program> <folder>` writes each seed as <folder>/seed-<name>;
// 2 for a wrong command line, 1 when a seed cannot be written.
inline int WriteSeeds(int argc, char** argv, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& seeds) {
  const auto folder = SeedFolder(argc, argv);
  if (!folder) return 2;
  std::error_code error;
  std::filesystem::create_directories(*folder, error);
  for (const auto& [name, bytes] : seeds) {
    if (!WriteBytes((*folder / ("seed-" + name)).string(), bytes)) {
      std::fprintf(stderr, "cannot write %s\n", (*folder / name).c_str());
      return 1;
    }
  }
  return 0;
}

inline std::vector<uint8_t> Text(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace tam::fuzz
