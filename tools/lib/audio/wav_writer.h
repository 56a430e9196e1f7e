#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "audio/audio_buffer.h"
#include "common/result.h"

namespace tam::tools {

// Rounds each sample to 16 bits, clamping what lies outside full scale.
std::vector<int16_t> ToPcm16(std::span<const float> samples);

// A RIFF WAVE file of 16-bit PCM (format tag 1): the 44-byte canonical header ("RIFF", size,
// "WAVE", a 16-byte "fmt " chunk, "data", size) followed by the interleaved samples.
std::vector<uint8_t> EncodeWav16(std::span<const int16_t> interleaved, int channels,
                                 int sample_rate);

// Converts the buffer to 16 bits and writes it as a WAV file, whole or not at all.
Status WriteWav16(const std::string& path, const AudioBuffer& buffer);

}  // namespace tam::tools
