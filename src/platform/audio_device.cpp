/*
 * Feeds one stereo stream from the device's mixer, either through SDL, whose own thread calls back
 * for frames, or offline, where the caller pulls them. Opening settles rate, period and format
 * from what SDL granted and prepares the mixer before the stream is unpaused, because the callback
 * uses mixer, format and scratch buffer without a lock. The main thread then polls the start watch
 * until it gives a verdict, and a stall limits what the destructor and QuitSdlBeforeExit shut
 * down.
 */
#include "platform/audio_device.h"

#include <SDL.h>

#include <cassert>
#include <cmath>

#include "platform/clock.h"
#include "platform/trace.h"

namespace tam::platform {

namespace {

// SDL opens the device paused, so the callback does not run until SDL_PauseAudioDevice releases
// it. The period must fit in 16 bits; the result is 0 on failure.
SDL_AudioDeviceID OpenStream(const AudioDeviceConfig& wanted, void* user, SDL_AudioCallback callback,
                             int allowed_changes, SDL_AudioSpec* obtained) {
  SDL_AudioSpec desired{};
  desired.freq = wanted.rate;
  desired.format = AUDIO_F32SYS;
  desired.channels = 2;
  desired.samples = static_cast<Uint16>(wanted.period_frames);
  desired.callback = callback;
  desired.userdata = user;
  return SDL_OpenAudioDevice(nullptr, 0, &desired, obtained, allowed_changes);
}

// The audio driver SDL started ("pulseaudio", "alsa", ...).
std::string CurrentDriver() {
  const char* driver = SDL_GetCurrentAudioDriver();
  return driver ? driver : "(none)";
}

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::OpenSdl(const AudioDeviceConfig& wanted, std::string* error) {
  std::unique_ptr<AudioDevice> device(new AudioDevice);
  const auto fail = [error](const std::string& reason) {
    Trace("Audio: %s\n", reason.c_str());
    if (error) *error = reason;
    return nullptr;
  };
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    const char* wished = SDL_getenv("SDL_AUDIODRIVER");
    return fail(std::string("SDL cannot start its audio") +
                (wished && *wished ? std::string(" with SDL_AUDIODRIVER=") + wished : std::string()) + ": " +
                SDL_GetError());
  }
  device->sdl_audio_initialised_ = true;

  // Stereo is required; rate, period and format are taken as SDL offers them, as long as the
  // format is one we write (float or signed 16-bit). Otherwise SDL converts for us.
  SDL_AudioSpec obtained{};
  SDL_AudioDeviceID id = OpenStream(wanted, device.get(), &AudioDevice::SdlCallback,
                                    SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_FORMAT_CHANGE |
                                        SDL_AUDIO_ALLOW_SAMPLES_CHANGE,
                                    &obtained);
  // A driver may offer, say, 32-bit integers; the second open withholds leave to change the
  // format, so the callback writes float and SDL converts.
  if (id != 0 && obtained.format != AUDIO_F32SYS && obtained.format != AUDIO_S16SYS) {
    SDL_CloseAudioDevice(id);
    id = OpenStream(wanted, device.get(), &AudioDevice::SdlCallback,
                    SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE, &obtained);
  }
  if (id == 0) {
    // The destructor quits the subsystem.
    return fail("SDL's audio driver " + CurrentDriver() +
                " cannot open an output: " + SDL_GetError());
  }
  if (obtained.freq <= 0 || obtained.freq >= (1 << mixer_detail::kFractionBits) ||
      obtained.channels != 2) {
    // The device does not hold this id yet, so its destructor would not close it.
    SDL_CloseAudioDevice(id);
    return fail("SDL's audio driver " + CurrentDriver() + " offers an unusable stream (" +
                std::to_string(obtained.freq) + " Hz, " + std::to_string(obtained.channels) + " channels)");
  }
  device->sdl_device_ = id;
  device->rate_ = obtained.freq;
  device->period_frames_ = obtained.samples;
  device->format_ =
      obtained.format == AUDIO_S16SYS ? AudioSampleFormat::kSigned16 : AudioSampleFormat::kFloat32;
  // Two floats per frame: a period of 256 frames needs 512. The callback takes its chunk size from
  // this buffer, which therefore must not be empty.
  if (device->format_ == AudioSampleFormat::kSigned16) {
    device->scratch_.assign(2 * static_cast<size_t>(obtained.samples), 0.0f);
  }
  device->mixer_.Prepare(device->rate_, device->period_frames_);
  Trace("Audio: %s, %d Hz, %d frames per period, %s\n", SDL_GetCurrentAudioDriver(),
        device->rate_, device->period_frames_,
        device->format_ == AudioSampleFormat::kFloat32 ? "float" : "16-bit");
  // From here the callback may run on SDL's thread, so what it reads must be set above.
  SDL_PauseAudioDevice(id, 0);
  device->driver_ = CurrentDriver();
  device->start_watch_.emplace(RealClock().NowMicros(), device->rate_);
  return device;
}

// `sdl_device_` stays 0, which is what IsOffline tests, and without a start watch WatchStart
// answers kStarted at once.
std::unique_ptr<AudioDevice> AudioDevice::OpenOffline(const AudioDeviceConfig& config) {
  std::unique_ptr<AudioDevice> device(new AudioDevice);
  device->rate_ = config.rate;
  device->period_frames_ = config.period_frames;
  device->mixer_.Prepare(config.rate, config.period_frames);
  return device;
}

AudioDevice::~AudioDevice() {
  // A stalled stream's thread may never come back to be joined: it is left open (its callback,
  // which it never calls, would find the mixer gone).
  if (stalled_) return;
  // Closing waits for a running callback, so the mixer (destroyed after) is no longer used.
  if (sdl_device_ != 0) SDL_CloseAudioDevice(sdl_device_);
  if (sdl_audio_initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

StreamStartWatch::State AudioDevice::WatchStart() {
  if (!start_watch_) return stalled_ ? StreamStartWatch::State::kStalled : StreamStartWatch::State::kStarted;
  const StreamStartWatch::State state = start_watch_->Look(RealClock().NowMicros(), FramesRendered());
  if (state == StreamStartWatch::State::kWaiting) return state;
  // The verdict is final: later calls answer from `stalled_` alone, and a stall is traced once.
  start_watch_.reset();
  if (state == StreamStartWatch::State::kStalled) {
    stalled_ = true;
    Trace("Audio: %s\n", StallText().c_str());
  }
  return state;
}

std::string AudioDevice::StallText() const {
  return "SDL's audio driver " + driver_ + " opened an output whose stream asked for no sound in " +
         std::to_string(StreamStartWatch::kGraceMicros / 1'000'000) +
         " seconds: is the sound server's output connected?";
}

// With video and audio running, the mask for a stalled device selects only video. A null device
// counts as not stalled, so everything is shut down.
void QuitSdlBeforeExit(const AudioDevice* device) {
  if (device && device->StreamStalled()) {
    SDL_QuitSubSystem(SDL_WasInit(SDL_INIT_EVERYTHING) & ~SDL_INIT_AUDIO);
    return;
  }
  SDL_Quit();
}

// `length` counts bytes: 2048 bytes are 256 stereo frames in float, but 512 in 16-bit.
void AudioDevice::SdlCallback(void* user, uint8_t* stream, int length) {
  auto* device = static_cast<AudioDevice*>(user);
  if (device->format_ == AudioSampleFormat::kFloat32) {
    // Taken before Render advances it, so the tap learns the number of the block's first frame.
    const uint64_t first = device->mixer_.FramesRendered();
    const size_t frames = static_cast<size_t>(length) / (2 * sizeof(float));
    device->mixer_.Render(reinterpret_cast<float*>(stream), frames);
    if (device->tap_) device->tap_(reinterpret_cast<const float*>(stream), frames, first);
    return;
  }
  // 16-bit: mix a chunk in float (already clipped to -1..1), then convert with rounding.
  auto* out = reinterpret_cast<int16_t*>(stream);
  size_t frames = static_cast<size_t>(length) / (2 * sizeof(int16_t));
  // A request longer than the scratch buffer is met in pieces: 700 frames with room for 256 go as
  // 256, 256 and 188.
  const size_t chunk_frames = device->scratch_.size() / 2;
  while (frames > 0) {
    const size_t n = frames < chunk_frames ? frames : chunk_frames;
    const uint64_t first = device->mixer_.FramesRendered();
    device->mixer_.Render(device->scratch_.data(), n);
    if (device->tap_) device->tap_(device->scratch_.data(), n, first);
    for (size_t i = 0; i < 2 * n; ++i) {
      // Scaling by 32767 keeps both ends in range: 1.0 gives 32767 and -1.0 gives -32767.
      out[i] = static_cast<int16_t>(std::lrint(device->scratch_[i] * 32767.0f));
    }
    out += 2 * n;
    frames -= n;
  }
}

void AudioDevice::Pull(std::span<float> out) {
  assert(IsOffline() && "Pull is for the offline device; an SDL stream renders on its own thread");
  // Where NDEBUG removes the assert, this still keeps a second thread out of the mixer; `out` is
  // left as it was.
  if (!IsOffline()) return;
  const uint64_t first = mixer_.FramesRendered();
  mixer_.Render(out.data(), out.size() / 2);
  if (tap_) tap_(out.data(), out.size() / 2, first);
}

std::vector<float> AudioDevice::PullFrames(size_t frames) {
  std::vector<float> out(2 * frames);
  Pull(out);
  return out;
}

}  // namespace tam::platform
