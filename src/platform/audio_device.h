#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/mixer.h"
#include "platform/stream_start_watch.h"

namespace tam::platform {

// What the game asks of the output: stereo always; rate and period are wishes that SDL may
// change (the device reports what it got).
struct AudioDeviceConfig {
  int rate = 48000;
  int period_frames = 128;
};

enum class AudioSampleFormat { kFloat32, kSigned16 };

// The sound device: one stereo output stream whose callback asks the device's mixer for
// frames. Either a real SDL audio stream (any SDL driver, including "dummy"), or an offline
// device with no SDL at all whose frames a test pulls by hand, exactly and deterministically.
// Owns the mixer; every SoundBuffer must be released before the device goes.
class AudioDevice {
 public:
  // Opens SDL's default output and starts the stream; nullptr (traced) when SDL has none, with
  // what went wrong on this system in `error` (when given): SDL's driver and its reason.
  static std::unique_ptr<AudioDevice> OpenSdl(const AudioDeviceConfig& wanted = {}, std::string* error = nullptr);
  // A device that renders only inside Pull, at exactly the given rate and period.
  static std::unique_ptr<AudioDevice> OpenOffline(const AudioDeviceConfig& config = {});
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // The mixer behind the stream: where sound buffers are created.
  Mixer& GetMixer() { return mixer_; }
  // Output rate in Hz, frames per period and sample format, as obtained.
  int Rate() const { return rate_; }
  int PeriodFrames() const { return period_frames_; }
  AudioSampleFormat SampleFormat() const { return format_; }
  bool IsOffline() const { return sdl_device_ == 0; }
  // How long a frame rendered now waits before it is heard, as far as the stream tells: an SDL
  // stream keeps two periods with the device, so a block follows the one playing (one period);
  // an offline device has no output of its own (0).
  int OutputLatencyFrames() const { return IsOffline() ? 0 : period_frames_; }
  // Frames rendered so far: the sample position that the music clock counts in.
  uint64_t FramesRendered() const { return mixer_.FramesRendered(); }

  // Main thread, each frame: whether the stream has started to ask for sound (see
  // StreamStartWatch), judged on the real clock whatever clock the program runs on. An offline
  // device has started (its stream is whoever pulls it). A stream found stalled is never closed:
  // SDL would wait for ever for its thread; StallText says what happened.
  StreamStartWatch::State WatchStart();
  bool StreamStalled() const { return stalled_; }
  std::string StallText() const;

  // Tests and benchmarks: hears every block the stream renders (`frames` interleaved stereo
  // frames from `first_frame` on, mixed and clipped), on the thread that renders it. Set it
  // while no block renders (an offline device, or before the stream is used).
  using OutputTap = std::function<void(const float* samples, size_t frames, uint64_t first_frame)>;
  void SetOutputTap(OutputTap tap) { tap_ = std::move(tap); }

  // Offline device only: renders out.size() / 2 stereo frames into `out`, as the callback
  // would, and advances the sample position by as much.
  void Pull(std::span<float> out);
  // Offline device only: renders `frames` frames and returns them interleaved.
  std::vector<float> PullFrames(size_t frames);

 private:
  AudioDevice() = default;
  static void SdlCallback(void* user, uint8_t* stream, int length);

  Mixer mixer_;  // first member: outlives the stream that calls it
  uint32_t sdl_device_ = 0;
  bool sdl_audio_initialised_ = false;
  std::string driver_;                           // SDL's audio driver ("pulseaudio", ...)
  std::optional<StreamStartWatch> start_watch_;  // SDL streams, until they start or stall
  bool stalled_ = false;
  int rate_ = 48000;
  int period_frames_ = 256;
  AudioSampleFormat format_ = AudioSampleFormat::kFloat32;
  OutputTap tap_;
  std::vector<float> scratch_;  // 16-bit streams: the period mixed in float before conversion
};

// Shuts SDL down before the process ends (a fatal error): all of it, but the audio of a device
// whose stream stalled, which cannot be closed (see AudioDevice::WatchStart).
void QuitSdlBeforeExit(const AudioDevice* device);

}  // namespace tam::platform
