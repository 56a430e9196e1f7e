#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fluid_synth.h"
#include "sound/music_error.h"

namespace tam {

// The system's General MIDI soundfonts, in order of preference (Debian's fluid-soundfont-gm,
// then timgm6mb-soundfont).
inline constexpr const char* kSystemSoundFonts[] = {
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
};

// The soundfont files to look for, in order: `chosen` (the setting) when not empty, then the
// system's.
std::vector<std::string> SoundFontCandidates(const std::string& chosen);
// The first candidate that is a readable regular file, or nullopt.
std::optional<std::string> FindSoundFont(const std::vector<std::string>& candidates);

// The built-in synthesizer on the first candidate that is a readable file and loads, or why
// there is none.
struct SynthOnSoundFont {
  std::unique_ptr<platform::FluidSynth> synth;  // null when no candidate would do
  std::string soundfont;                        // the candidate in use
  MusicError error = MusicError::kOk;           // kNoSoundFont: no candidate exists; kSynth: none loads
  std::string detail;                           // what failed, for the fatal text
};
// Makes the synthesizer of `options` on the first candidate that loads. A candidate that
// exists but cannot be loaded (damaged, not a soundfont) is passed over with one trace line
// ("Music: soundfont %s cannot be used (%s); trying the next one\n"), so a damaged soundfont
// named by the settings falls back to the system's.
SynthOnSoundFont CreateSynthOnSoundFont(const std::vector<std::string>& candidates,
                                        platform::FluidSynthOptions options);

}  // namespace tam
