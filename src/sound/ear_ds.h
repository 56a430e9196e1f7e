#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/audio_device.h"

namespace tam {

// The sound engine. This is its sound-effect side: the sound device (an audio stream and its
// mixer), on which every CWaveSound makes its buffer, and the master volume (0..100) that every
// sound copies. The music side (the synthesizer mixed into the same stream, the performance
// and its ports) joins it where marked.
class CEarDS {
 public:
  // Builds the engine on `device`, which it owns from here on. A missing device is fatal
  // ("DirectSound Error DSERR_NODRIVER"); if the fatal handler returns, the engine is left
  // without a device. On success the volume is applied once (ChangeVolume(0)).
  explicit CEarDS(std::unique_ptr<platform::AudioDevice> device);
  // Shuts the music side down and closes the sound device. Every sound must be unloaded first.
  ~CEarDS();
  CEarDS(const CEarDS&) = delete;
  CEarDS& operator=(const CEarDS&) = delete;

  // The engine created last and still alive (the program has one); nullptr when none.
  static CEarDS* Instance();

  // True when the engine has its sound device.
  bool HasDevice() const { return device_ != nullptr; }
  // The sound device and its mixer; nullptr without a device.
  platform::AudioDevice* Device() { return device_.get(); }
  platform::Mixer* GetMixer() { return device_ ? &device_->GetMixer() : nullptr; }

  // Steps the master volume by `step` when the result stays within 0..100 (else nothing
  // happens): volume and copy := the result, the volume listener hears the step (also 0), the
  // attenuation is traced ("Volume %d -> %ld\n") and given to the music side.
  void ChangeVolume(int step);
  // The master volume, 0..100.
  int MasterVolume() const { return master_volume_; }
  // Stores the master volume (clamped to 0..100) without applying it or updating the copy,
  // as the settings load and the volume gauge do; ChangeVolume(0) applies it.
  void SetMasterVolume(int volume);
  // The copy of the master volume that the stages read when they re-apply the volume.
  int Volume() const { return volume_copy_; }
  // The master volume as an attenuation in hundredths of a decibel (for the music side).
  int32_t MasterAttenuation() const;

  // The shell's listener for volume steps: plays the current stage's volume-up (step > 0) or
  // volume-down (step < 0) sound and re-applies the stage's volume. Main thread only.
  void SetVolumeListener(std::function<void(int step)> listener) { volume_listener_ = std::move(listener); }

 private:
  std::unique_ptr<platform::AudioDevice> device_;  // the sound device (owns the mixer)

  // ---- Music side (next): the synthesizer as the mixer's music source, the performance
  // ---- clock on the device's sample position, the port list, and InitMusic/ShutdownMusic.

  int32_t master_volume_ = 100;
  int32_t volume_copy_ = 100;
  std::function<void(int step)> volume_listener_;
};

// Builds the program's engine on `device`: 1 with `engine` set when it holds a device (the
// music side is then initialised), else 0 with `engine` empty.
int CreateSoundEngine(std::unique_ptr<CEarDS>& engine, std::unique_ptr<platform::AudioDevice> device);
// Destroys the program's engine (nothing when there is none).
void DestroySoundEngine(std::unique_ptr<CEarDS>& engine);

}  // namespace tam
