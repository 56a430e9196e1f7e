/*
 * Turns float samples into a 16-bit WAV file. WriteWav16 checks the format, converts with ToPcm16,
 * builds the whole file in memory with EncodeWav16 and only then writes it, so a refused format
 * leaves the disk untouched.
 */
#include "audio/wav_writer.h"

#include <algorithm>
#include <cmath>

#include "platform/byte_io.h"

namespace tam::tools {

std::vector<int16_t> ToPcm16(std::span<const float> samples) {
  std::vector<int16_t> out;
  out.reserve(samples.size());
  for (float s : samples) {
    // Full scale maps to 32767 on both sides, so -1.0 gives -32767. The clamp must come before the
    // cast, which is undefined for values outside the 16-bit range.
    const double scaled = std::round(static_cast<double>(s) * 32767.0);
    out.push_back(static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0)));
  }
  return out;
}

std::vector<uint8_t> EncodeWav16(std::span<const int16_t> interleaved, int channels,
                                 int sample_rate) {
  using platform::PutU16;
  using platform::PutU32;
  const uint32_t data_bytes = static_cast<uint32_t>(interleaved.size() * 2);
  const uint16_t block_align = static_cast<uint16_t>(channels * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + data_bytes);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // This size leaves out the first 8 bytes of the file: 44 - 8 = 36 header bytes plus the data.
  PutU32(out, 36 + data_bytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutU32(out, 16);
  PutU16(out, 1);  // PCM
  PutU16(out, static_cast<uint16_t>(channels));
  PutU32(out, static_cast<uint32_t>(sample_rate));
  // Bytes per second; 44100 Hz stereo gives 44100 * 4 = 176400.
  PutU32(out, static_cast<uint32_t>(sample_rate) * block_align);
  PutU16(out, block_align);
  PutU16(out, 16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  PutU32(out, data_bytes);
  for (int16_t s : interleaved) PutU16(out, static_cast<uint16_t>(s));
  return out;
}

Status WriteWav16(const std::string& path, const AudioBuffer& buffer) {
  if (buffer.channels < 1 || buffer.channels > 2 || buffer.sample_rate <= 0) {
    return Status::Fail("unsupported sound format for " + path);
  }
  const auto pcm = ToPcm16(buffer.samples);
  const auto bytes = EncodeWav16(pcm, buffer.channels, buffer.sample_rate);
  if (!platform::WriteFileAtomically(path, bytes)) return Status::Fail("cannot write " + path);
  return Success();
}

}  // namespace tam::tools
