/*
 * Restarts an engine's music side with a synthesizer factory that blocks on a shared future until
 * Release, or the destructor, fulfils the promise.
 */
#include "support/held_soundfont.h"

#include "sound/general_midi_soundfont.h"

namespace tam::testing_support {

HeldSoundFont::HeldSoundFont(CEarDS& engine, const platform::Clock& clock) {
  engine.ShutdownMusic();
  MusicOptions options;
  options.clock = &clock;
  platform::FluidSynthOptions synth;
  synth.sample_rate = engine.Device()->Rate();
  engine.StartMusic(options, [released = release_.get_future().share(), synth] {
    released.wait();
    return CreateSynthOnSoundFont(SoundFontCandidates(""), synth);
  });
}

HeldSoundFont::~HeldSoundFont() { Release(); }

void HeldSoundFont::Release() {
  // A second set_value would throw, and the destructor calls this again after an explicit Release.
  std::call_once(released_, [this] { release_.set_value(); });
}

}  // namespace tam::testing_support
