#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "art/index_set.h"
#include "platform/palette.h"

namespace tam::tools::art {

// The master palette as kept in content/art/palette.txt: one line per index 0..255,
//   index red green blue name  # role comment
// Blank lines and lines that start with '#' are ignored. Names are unique; a name that starts
// with "key_" marks a transparent key that art never draws with.
struct PaletteSource {
  platform::Palette colours{};
  std::array<std::string, 256> names;
  std::array<std::string, 256> roles;

  // Index of the entry with this name, or nullopt.
  std::optional<uint8_t> Find(std::string_view name) const;
  // The indexes whose names start with "key_".
  IndexSet KeyIndexes() const;
};

// Either a parsed palette or a message naming the first offending line.
struct PaletteSourceResult {
  std::optional<PaletteSource> source;
  std::string error;
};

// Parses the text of a palette source; every index 0..255 must appear exactly once.
PaletteSourceResult ParsePaletteSource(std::string_view text);
// Reads and parses a palette source file.
PaletteSourceResult LoadPaletteSource(const std::string& path);

}  // namespace tam::tools::art
