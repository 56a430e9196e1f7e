#include "sound/wave_sound.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdio>

#include "platform/mixer.h"
#include "platform/regular_file.h"
#include "platform/trace.h"
#include "sound/ear_ds.h"
#include "sound/sound_fatal.h"
#include "sound/volume_curve.h"

namespace tam {

using platform::Trace;

bool CWaveSound::Load(const std::string& path, bool stream, bool loop) {
  Unload();
  loop_ = loop;
  stream_ = stream;

  FileHandle file(platform::RegularFile::Open(path).ReleaseAsStream());
  Trace("Loading <%s>\n", path.c_str());
  if (!file) return FailLoad();
  const auto layout = ReadWaveLayout(file.get());
  if (!layout || layout->format.format_tag != 1) return FailLoad();
  format_ = layout->format;
  data_size_ = layout->data_size;
  data_start_ = layout->data_start;

  if (stream_ && data_size_ > kStreamBufferBytes) {
    buffer_size_ = kStreamBufferBytes;
  } else {
    stream_ = false;
    buffer_size_ = data_size_;
  }
  half_size_ = buffer_size_ / 2;

  // The first buffer-size bytes must all arrive; a data chunk that claims more than the file
  // holds fails here, before anything of its claimed size is allocated.
  if (buffer_size_ > layout->data_in_file) return FailLoad();
  // No buffer can be that large: fail as a failed buffer creation would, before allocating.
  if (buffer_size_ > platform::Mixer::kMaxBufferBytes) {
    Reset();
    return false;
  }
  samples_.assign(buffer_size_, 0);
  if (fseeko(file.get(), static_cast<off_t>(data_start_), SEEK_SET) != 0 ||
      std::fread(samples_.data(), 1, buffer_size_, file.get()) != buffer_size_) {
    return FailLoad();
  }
  bytes_read_ = buffer_size_;
  if (stream_) file_ = std::move(file);
  file.reset();

  const platform::PcmFormat pcm{format_.channels, format_.bits_per_sample,
                                static_cast<int>(std::min<uint32_t>(format_.samples_per_sec, 1u << 30))};
  return MakeBuffer(pcm, samples_);
}

bool CWaveSound::LoadDecoded(const platform::DecodedSound& sound) {
  Unload();
  if (sound.bytes.size() > platform::Mixer::kMaxBufferBytes) return false;
  format_.format_tag = 1;
  format_.channels = static_cast<uint16_t>(sound.format.channels);
  format_.samples_per_sec = static_cast<uint32_t>(sound.format.rate);
  format_.block_align = static_cast<uint16_t>(sound.format.BlockAlign());
  format_.avg_bytes_per_sec = format_.samples_per_sec * format_.block_align;
  format_.bits_per_sample = static_cast<uint16_t>(sound.format.bits);
  data_size_ = static_cast<uint32_t>(sound.bytes.size());
  bytes_read_ = data_size_;
  buffer_size_ = data_size_;
  half_size_ = buffer_size_ / 2;
  return MakeBuffer(sound.format, sound.bytes);
}

bool CWaveSound::MakeBuffer(const platform::PcmFormat& format, std::span<const uint8_t> bytes) {
  CEarDS* engine = engine_ ? engine_ : CEarDS::Instance();
  platform::Mixer* mixer = engine ? engine->GetMixer() : nullptr;
  std::optional<platform::SoundBuffer> buffer;
  if (mixer) buffer = mixer->CreateBuffer(format, static_cast<uint32_t>(bytes.size()));
  if (!buffer) {  // no device, or a format or size that no buffer takes
    Reset();
    return false;
  }
  buffer_ = std::move(*buffer);
  buffer_.Write(0, bytes);
  SetVolume(engine->MasterVolume());
  return true;
}

bool CWaveSound::FailLoad() {
  Reset();
  Trace("Load Wav Error\n");
  return false;
}

void CWaveSound::Reset() {
  buffer_.Release();
  file_.reset();
  samples_.clear();
  samples_.shrink_to_fit();
  data_size_ = 0;
  bytes_read_ = 0;
  format_ = WaveFormat{};
  data_start_ = 0;
  loop_ = false;
  stream_ = false;
  finished_ = false;
  paused_ = false;
  current_half_ = 1;
  playing_.store(false, std::memory_order_relaxed);
  buffer_size_ = 0;
  half_size_ = 0;
  volume_ = 100.0;
  play_cursor_ = 0;
  write_cursor_ = 0;
  end_count_ = 0;
}

void CWaveSound::Unload() {
  buffer_.Stop();
  Reset();
}

bool CWaveSound::Play() {
  if (!buffer_) return false;
  paused_ = false;
  buffer_.Stop();
  buffer_.SetCurrentPosition(0);
  buffer_.Play(loop_ || stream_ ? platform::PlayMode::kLoop : platform::PlayMode::kOnce);
  playing_.store(true, std::memory_order_relaxed);
  return true;
}

bool CWaveSound::Pause() {
  if (!buffer_ || !buffer_.IsPlaying()) return false;
  buffer_.Stop();
  paused_ = true;
  return true;
}

void CWaveSound::Resume() {
  if (!paused_ || !buffer_) return;
  paused_ = false;
  buffer_.Play(loop_ || stream_ ? platform::PlayMode::kLoop : platform::PlayMode::kOnce);
}

void CWaveSound::Stop() {
  paused_ = false;
  if (!buffer_) return;
  buffer_.Stop();
  playing_.store(false, std::memory_order_relaxed);
}

double CWaveSound::LengthMicros() const {
  if (!buffer_ || format_.avg_bytes_per_sec == 0) return 0.0;
  return static_cast<double>(data_size_) * 1e6 / format_.avg_bytes_per_sec;
}

bool CWaveSound::PlayFrom(double micros) {
  if (!buffer_ || stream_ || !(micros >= 0.0) || micros >= LengthMicros() || format_.block_align == 0) return false;
  const auto frame = static_cast<uint32_t>(micros * format_.samples_per_sec / 1e6);
  buffer_.Stop();
  if (!buffer_.SetCurrentPosition(frame * format_.block_align)) return false;
  paused_ = false;
  buffer_.Play(loop_ ? platform::PlayMode::kLoop : platform::PlayMode::kOnce);
  playing_.store(true, std::memory_order_relaxed);
  return true;
}

void CWaveSound::SetVolume(double volume) {
  if (!(volume >= 0.0)) volume = 0.0;  // also NaN
  if (volume > 100.0) volume = 100.0;
  volume_ = volume;
  if (!buffer_) return;
  const int32_t attenuation = VolumeAttenuation(volume);
  if (attenuation < -10000 || attenuation > 0) {
    Trace("\tDirectSound range <0 to -10000>, received <%d>\n", attenuation);
    return;
  }
  if (!buffer_.SetVolume(attenuation)) {
    Trace("\tDirectSound Error: SetVolume returned <%d>\n", attenuation);
    SoundFatal("DirectSound Error DSERR_INVALIDPARAM");
  }
}

bool CWaveSound::Poll() {
  if (finished_) return true;
  if ((loop_ && !stream_) || !playing_.load(std::memory_order_relaxed)) return false;
  buffer_.GetCurrentPosition(&play_cursor_, &write_cursor_);
  if (stream_) {
    const uint32_t start = static_cast<uint32_t>(current_half_) * half_size_;
    if (start <= play_cursor_ && play_cursor_ <= start + half_size_) Refill();
    return finished_;
  }
  if (play_cursor_ == 0) ++end_count_;
  finished_ = end_count_ >= kEndCountLimit;
  return finished_;
}

void CWaveSound::Refill() {
  // The target is the half that is not playing.
  const uint32_t target = current_half_ == 0 ? half_size_ : 0;
  uint8_t* out = samples_.data() + target;
  std::fill(out, out + half_size_, 0);

  // True when this refill brings no data (the data is over) or the stream failed: the half
  // stays silent from where the data stopped and the end count grows.
  bool ended = false;
  if (!file_) {
    ended = true;
  } else {
    const uint32_t wanted = std::min(half_size_, data_size_ - bytes_read_);
    if (wanted == 0 && !loop_) ended = true;  // the last refill took the data to its end
    uint32_t added = 0;
    if (std::fread(out, 1, wanted, file_.get()) != wanted) {
      ended = true;  // a read error, or a data chunk that the file cuts short
      file_.reset();
    } else {
      added = wanted;
      if (wanted < half_size_) {  // the data ended inside this half
        if (loop_) {
          // Continue with the start of the data in the same half.
          const uint32_t missing = half_size_ - wanted;
          if (fseeko(file_.get(), static_cast<off_t>(data_start_), SEEK_SET) != 0 ||
              std::fread(out + wanted, 1, missing, file_.get()) != missing) {
            ended = true;
            file_.reset();
          } else {
            bytes_read_ = 0;
            added = missing;
          }
        } else {
          file_.reset();  // the rest of the half stays silent
        }
      }
    }
    bytes_read_ += added;
  }

  if (!buffer_.Write(target, {out, half_size_})) finished_ = true;
  current_half_ ^= 1;
  if (ended) EndOfStream();
}

void CWaveSound::EndOfStream() {
  if (samples_.empty() || !buffer_) return;
  // Every refill after the data writes a silent half into the half that is not playing, so
  // the last data is heard whole and then silence; once the end count passes the limit the
  // buffer stops and the sound is finished. The playing half is never silenced at once: when
  // the first end is counted it is the half that holds the last data.
  ++end_count_;
  if (end_count_ > kEndCountLimit) {
    buffer_.Stop();
    end_count_ = 0;
    loop_ = false;
    finished_ = true;
  }
}

}  // namespace tam
