#pragma once
#include <optional>
#include <string>
#include <vector>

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

}  // namespace tam
