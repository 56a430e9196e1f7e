/*
 * Manages the life of the sound engine and its master volume. The constructor takes over the
 * device, makes the engine the one Instance answers and applies the volume; WatchStream then
 * judges once whether the stream came up. ChangeVolume stores a step, tells the listener and, once
 * the music is initialised, passes the attenuation to the performance.
 */
#include "sound/ear_ds.h"

#include <algorithm>

#include "platform/trace.h"
#include "sound/performance.h"
#include "sound/performance_ports.h"
#include "sound/sound_fatal.h"
#include "sound/soundfont_loader.h"
#include "sound/volume_curve.h"

namespace tam {

using platform::Trace;

namespace {

// The program's engine, for sounds created without one. Main thread only.
CEarDS* g_instance = nullptr;

// The fatal text of a sound device that is missing or unusable, with what went wrong on this
// system when that is known.
std::string NoDriverText(const std::string& why) {
  std::string text = "DirectSound Error DSERR_NODRIVER";
  if (!why.empty()) text += " (" + why + ")";
  return text;
}

}  // namespace

CEarDS::CEarDS(std::unique_ptr<platform::AudioDevice> device, const std::string& why_no_device)
    : device_(std::move(device)) {
  g_instance = this;
  if (!device_) {
    Trace("\tAudio device cannot be NULL!\n");
    SoundFatal(NoDriverText(why_no_device).c_str());
    return;
  }
  Trace("\t\tSound device opened: %d Hz, %d frames per period\n", device_->Rate(),
        device_->PeriodFrames());
  ChangeVolume(0);
}

CEarDS::~CEarDS() {
  // A loader alone counts too, as a soundfont may still be loading. The performance plays into the
  // device's mixer, so it has to go before device_ is reset.
  if (music_initialized_ || loader_) ShutdownMusic();
  if (device_) {
    device_.reset();
    Trace("\t\tSound device released\n");
  }
  // An engine created later has already taken g_instance, so only the current holder clears it.
  if (g_instance == this) g_instance = nullptr;
}

CEarDS* CEarDS::Instance() { return g_instance; }

void CEarDS::WatchStream() {
  if (!device_ || stream_judged_) return;
  const platform::StreamStartWatch::State state = device_->WatchStart();
  if (state == platform::StreamStartWatch::State::kWaiting) return;
  // Set before the fatal call, so a handler that returns is not given the same stall again next
  // frame.
  stream_judged_ = true;
  if (state == platform::StreamStartWatch::State::kStalled) SoundFatal(NoDriverText(device_->StallText()).c_str());
}

void CEarDS::SetMasterVolume(int volume) { master_volume_ = std::clamp(volume, 0, 100); }

int32_t CEarDS::MasterAttenuation() const { return VolumeAttenuation(master_volume_); }

void CEarDS::ChangeVolume(int step) {
  // Added in 64 bits, so a huge step cannot overflow. A step that overshoots is dropped, not
  // clamped: 95 with a step of 10 gives 105 and stays 95.
  const int64_t next = int64_t{master_volume_} + step;
  if (next < 0 || next > 100) return;
  master_volume_ = static_cast<int32_t>(next);
  volume_copy_ = master_volume_;
  if (volume_listener_) volume_listener_(step);
  const int32_t attenuation = VolumeAttenuation(master_volume_);
  Trace("Volume %d -> %ld\n", master_volume_, static_cast<long>(attenuation));
  if (music_initialized_) performance_->SetMasterAttenuation(attenuation);
}

int CreateSoundEngine(std::unique_ptr<CEarDS>& engine, std::unique_ptr<platform::AudioDevice> device,
                      const MusicOptions& music, const std::string& why_no_device, MusicStart start) {
  engine = std::make_unique<CEarDS>(std::move(device), why_no_device);
  if (engine->HasDevice()) {
    if (start == MusicStart::kInBackground) engine->StartMusic(music);
    else engine->InitMusic(music);
    return 1;
  }
  engine.reset();
  return 0;
}

void DestroySoundEngine(std::unique_ptr<CEarDS>& engine) { engine.reset(); }

}  // namespace tam
