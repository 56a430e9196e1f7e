#pragma once
#include <future>

#include "platform/clock.h"
#include "sound/ear_ds.h"

namespace tam::testing_support {

// Starts the music side of `engine` again with its soundfont's loading held back until
// Release (or the end of this object): the engine is then not ready, as at a start-up whose
// soundfont is still loading. The synthesizer, once released, is the real one on the system's
// soundfont, timed by `clock`.
class HeldSoundFont {
 public:
  HeldSoundFont(CEarDS& engine, const platform::Clock& clock);
  ~HeldSoundFont();
  HeldSoundFont(const HeldSoundFont&) = delete;
  HeldSoundFont& operator=(const HeldSoundFont&) = delete;
  // Lets the loading go on (any thread; once).
  void Release();

 private:
  std::promise<void> release_;
  std::once_flag released_;
};

}  // namespace tam::testing_support
