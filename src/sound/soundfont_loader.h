#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "sound/general_midi_soundfont.h"

namespace tam {

// Makes the built-in synthesizer (reading its soundfont's presets, and the samples of the piano
// and drum kit its channels start with) on a worker thread while the main thread goes on. The
// synthesizer is handed over through a lock: the worker stores it, complete, under the lock and
// signals; the main thread takes it under the same lock, and only then gives it to the
// performance that the audio thread renders. The audio thread never sees a synthesizer that is
// still loading.
class SoundFontLoader {
 public:
  using Maker = std::function<SynthOnSoundFont()>;

  // Starts the worker, which runs `make` once.
  explicit SoundFontLoader(Maker make);
  // Waits for the worker (a result not taken is freed).
  ~SoundFontLoader();
  SoundFontLoader(const SoundFontLoader&) = delete;
  SoundFontLoader& operator=(const SoundFontLoader&) = delete;

  // True once the worker has stored its result (never blocks).
  bool Done() const { return done_.load(std::memory_order_acquire); }
  // Waits until the worker is done, then hands its result over; a second call answers nullopt.
  std::optional<SynthOnSoundFont> Take();

 private:
  mutable std::mutex mutex_;
  std::condition_variable finished_;
  std::optional<SynthOnSoundFont> result_;  // guarded by mutex_
  bool taken_ = false;                      // main thread only
  std::atomic<bool> done_{false};           // set after result_ is stored
  std::thread worker_;
};

}  // namespace tam
