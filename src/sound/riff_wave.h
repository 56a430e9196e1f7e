#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>

namespace tam {

// The `fmt ` chunk of a WAVE file (its first 16 bytes, little-endian on disk).
struct WaveFormat {
  uint16_t format_tag = 0;  // 1 = PCM
  uint16_t channels = 0;
  uint32_t samples_per_sec = 0;
  uint32_t avg_bytes_per_sec = 0;
  uint16_t block_align = 0;
  uint16_t bits_per_sample = 0;
};

// Where a WAVE file's samples are.
struct WaveLayout {
  WaveFormat format;
  uint64_t data_start = 0;   // file offset of the first sample
  uint32_t data_size = 0;    // the data chunk's declared size in bytes
  uint64_t data_in_file = 0; // bytes of it that the file actually holds (less when truncated)
};

// Reads the RIFF header of an open file: form type WAVE, a `fmt ` chunk of at least 16 bytes
// that lies within the file, and a `data` chunk (any order). Never reads past the end of the
// file. nullopt when the file is not such a file; the format tag is not checked here.
std::optional<WaveLayout> ReadWaveLayout(std::FILE* file);

}  // namespace tam
