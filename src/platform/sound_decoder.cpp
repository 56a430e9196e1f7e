/*
 * Turns a sound held in memory or in a file into interleaved 16-bit PCM. DecodeSoundFile loads the
 * bytes and hands them to DecodeSound, where libsndfile pulls them through the MemoryFile
 * callbacks and returns float frames chunk by chunk. ToSample makes each float a sample, and Fail
 * gives every refusal its reason. The read position belongs to a single call.
 */
#include "platform/sound_decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/byte_io.h"
#include "platform/mixer.h"

namespace tam::platform {
namespace {

// libsndfile reads the sound from memory through these callbacks.
struct MemoryFile {
  // Not owned: the caller's bytes must stay in place until the decode returns.
  std::span<const uint8_t> bytes;
  // Stays within 0..size; Read's clamp depends on that.
  sf_count_t position = 0;
};

sf_count_t Length(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  const sf_count_t size = static_cast<sf_count_t>(file->bytes.size());
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = file->position;
  if (whence == SEEK_END) base = size;
  const sf_count_t target = base + offset;
  if (target < 0) return -1;
  // A target past the end stops at the end: in 100 bytes, SEEK_END with offset 20 gives 100, not
  // 120.
  file->position = std::min(target, size);
  return file->position;
}

sf_count_t Read(void* out, sf_count_t count, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  const sf_count_t size = static_cast<sf_count_t>(file->bytes.size());
  // A short count marks the end of the data: 50 bytes asked at position 80 of 100 give 20, the
  // next call 0.
  const sf_count_t n = std::clamp<sf_count_t>(count, 0, size - file->position);
  if (n > 0) std::memcpy(out, file->bytes.data() + file->position, static_cast<size_t>(n));
  file->position += n;
  return n;
}

sf_count_t Write(const void*, sf_count_t, void*) { return 0; }

sf_count_t Tell(void* user) { return static_cast<MemoryFile*>(user)->position; }

struct SndFileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndFileHandle = std::unique_ptr<SNDFILE, SndFileCloser>;

int16_t ToSample(float value) {
  // Damaged float data may hold NaN, which has no sample: it becomes silence.
  if (std::isnan(value)) return 0;
  // Full scale is 1.0 = 32768; louder float data (infinities too) is clipped.
  const float scaled = std::nearbyint(value * 32768.0f);
  // Clamped before the cast, since converting a float outside int16_t's range is undefined. 1.0
  // gives 32768 and becomes 32767; -1.0 fits as -32768.
  return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

std::optional<DecodedSound> Fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return std::nullopt;
}

}  // namespace

std::optional<DecodedSound> DecodeSound(std::span<const uint8_t> bytes, std::string* error,
                                        const std::atomic<bool>* cancel) {
  // Declared before the handle, so that it is destroyed after sf_close has run.
  MemoryFile memory{bytes, 0};
  SF_VIRTUAL_IO io{&Length, &Seek, &Read, &Write, &Tell};
  SF_INFO info{};
  SndFileHandle file(sf_open_virtual(&io, SFM_READ, &info, &memory));
  if (!file) return Fail(error, std::string("not a sound file (") + sf_strerror(nullptr) + ")");
  if (info.channels < 1) return Fail(error, "no channels");
  if (info.samplerate < Mixer::kMinRate || info.samplerate > Mixer::kMaxRate) {
    return Fail(error, "rate " + std::to_string(info.samplerate) + " Hz is out of range");
  }
  // Float data is read as written, -1..1 being full scale (libsndfile's default).
  sf_command(file.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);

  const int channels_in = info.channels;
  const int channels_out = std::min(channels_in, 2);
  DecodedSound sound;
  sound.format = PcmFormat{channels_out, 16, info.samplerate};
  const size_t frame_bytes = static_cast<size_t>(channels_out) * 2;
  constexpr sf_count_t kChunkFrames = 4096;
  // Sized by the input's channels, because libsndfile delivers whole frames, dropped channels
  // included.
  std::vector<float> chunk(static_cast<size_t>(kChunkFrames * channels_in));
  for (;;) {
    // Looked at once per chunk, so a cancel waits for at most 4096 frames.
    if (cancel && cancel->load(std::memory_order_relaxed)) return Fail(error, "cancelled");
    const sf_count_t got = sf_readf_float(file.get(), chunk.data(), kChunkFrames);
    if (got <= 0) break;
    // Checked before growing, so the result never exceeds the limit; exactly the limit still
    // passes.
    if (sound.bytes.size() + static_cast<size_t>(got) * frame_bytes > Mixer::kMaxBufferBytes) {
      return Fail(error, "longer than a sound buffer holds");
    }
    const size_t start = sound.bytes.size();
    sound.bytes.resize(start + static_cast<size_t>(got) * frame_bytes);
    uint8_t* out = sound.bytes.data() + start;
    for (sf_count_t f = 0; f < got; ++f) {
      // Steps by the input's channels: with six, frame 2 starts at index 12, and only 12 and 13
      // are kept.
      const float* in = chunk.data() + f * channels_in;
      for (int c = 0; c < channels_out; ++c) {
        // Unsigned for the split into bytes, low one first on any host: -2 is 0xFFFE, stored as FE
        // FF.
        const uint16_t v = static_cast<uint16_t>(ToSample(in[c]));
        *out++ = static_cast<uint8_t>(v);
        *out++ = static_cast<uint8_t>(v >> 8);
      }
    }
  }
  // The loop ends alike at the end of the data and on an error; only this tells them apart, and a
  // partly decoded sound is dropped.
  if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
    return Fail(error, std::string("damaged sound data (") + sf_strerror(file.get()) + ")");
  }
  if (sound.bytes.empty()) return Fail(error, "no sound data");
  return sound;
}

std::optional<DecodedSound> DecodeSoundFile(const std::string& path, std::string* error,
                                            const std::atomic<bool>* cancel) {
  FileFailure failure;
  const auto bytes = ReadWholeFile(path, kMaxSoundFileBytes, &failure);
  if (!bytes && failure.kind == FileFailure::Kind::kMissing) return Fail(error, "cannot be read");
  if (!bytes) return Fail(error, path + " " + failure.Text("a sound file"));
  return DecodeSound(*bytes, error, cancel);
}

}  // namespace tam::platform
