#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/sound_buffer.h"

namespace tam::platform {

// A sound decoded into the form the mixer takes: signed 16-bit little-endian PCM, mono or
// stereo, interleaved, at the file's own rate (the mixer resamples).
struct DecodedSound {
  PcmFormat format;
  std::vector<uint8_t> bytes;
};

// Files larger than this are not decoded (no key sound is that long).
inline constexpr size_t kMaxSoundFileBytes = size_t{256} << 20;

// Decodes a whole sound file held in memory: WAV (8/16/24/32-bit integer, 32/64-bit float,
// any rate), Ogg Vorbis, FLAC and the other containers libsndfile reads. Sounds with more than
// two channels keep their first two. nullopt, with the reason in `error` (when given), for
// data that is no sound, a damaged stream, no frames, a rate outside the mixer's range, or a
// result larger than a sound buffer; also when `cancel` becomes true meanwhile. Safe to call
// from several threads at once.
std::optional<DecodedSound> DecodeSound(std::span<const uint8_t> bytes, std::string* error = nullptr,
                                        const std::atomic<bool>* cancel = nullptr);

// Reads the regular file at `path` (at most kMaxSoundFileBytes) and decodes it as DecodeSound does;
// `error` is "cannot be read" for a missing file, "<path> is larger than ..." and the like for one
// that is there but cannot be read.
std::optional<DecodedSound> DecodeSoundFile(const std::string& path, std::string* error = nullptr,
                                            const std::atomic<bool>* cancel = nullptr);

}  // namespace tam::platform
