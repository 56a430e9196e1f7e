/*
 * Turns a buffer of float samples into one audio file through libsndfile, which converts them to
 * the sample type of the chosen format. The format picks both the file extension and the encoder
 * settings, with WAV as the fallback in each. Failures at opening, writing or closing come back as
 * a Status that carries the path.
 */
#include "key_sound_writer.h"

#include <sndfile.h>

#include <algorithm>
#include <memory>

namespace tam::tools {

const char* KeySoundExtension(KeySoundFormat format) {
  switch (format) {
    case KeySoundFormat::kOgg: return ".ogg";
    case KeySoundFormat::kFlac: return ".flac";
    default: return ".wav";
  }
}

Status WriteKeySound(const std::string& path, const AudioBuffer& buffer, KeySoundFormat format) {
  SF_INFO info{};
  info.samplerate = buffer.sample_rate;
  info.channels = buffer.channels;
  switch (format) {
    case KeySoundFormat::kOgg: info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
    case KeySoundFormat::kFlac: info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16; break;
    default: info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16; break;
  }
  // The pointer closes the file on the early returns below; a failed open leaves it null and
  // nothing is closed.
  std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path.c_str(), SFM_WRITE, &info), &sf_close);
  if (!file) return Status::Fail(path + ": " + sf_strerror(nullptr));
  if (format == KeySoundFormat::kOgg) {
    double quality = 0.6;
    sf_command(file.get(), SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
  }
  // Full scale stays inside the integer range: clip rather than wrap.
  int clip = SF_TRUE;
  sf_command(file.get(), SFC_SET_CLIPPING, &clip, sizeof clip);
  const auto frames = static_cast<sf_count_t>(buffer.Frames());
  if (sf_writef_float(file.get(), buffer.samples.data(), frames) != frames)
    return Status::Fail(path + ": " + sf_strerror(file.get()));
  // release() gives up ownership so that the file is closed once, here, where the result can still
  // be checked.
  if (sf_close(file.release()) != 0) return Status::Fail(path + ": cannot finish the file");
  return Success();
}

}  // namespace tam::tools
