#pragma once
#include <string>

#include "audio/audio_buffer.h"
#include "common/result.h"

namespace tam::tools {

// The file formats a chart's key sounds are written in.
enum class KeySoundFormat { kWav, kOgg, kFlac };

// The file extension of a format, with its dot (".wav", ".ogg", ".flac").
const char* KeySoundExtension(KeySoundFormat format);
// Writes the buffer through libsndfile: 16-bit PCM WAV, Ogg Vorbis (quality 0.6) or 16-bit FLAC.
Status WriteKeySound(const std::string& path, const AudioBuffer& buffer, KeySoundFormat format);

}  // namespace tam::tools
