/*
 * Turns an ordered list of soundfont paths into a ready synthesizer. The path from the settings
 * comes ahead of the system's, and each entry is checked on disk before a load is tried. The first
 * one that loads ends the search; otherwise the result carries an error code and a text for the
 * fatal message.
 */
#include "sound/general_midi_soundfont.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/trace.h"

namespace tam {

std::vector<std::string> SoundFontCandidates(const std::string& chosen) {
  std::vector<std::string> candidates;
  if (!chosen.empty()) candidates.push_back(chosen);
  for (const char* path : kSystemSoundFonts) candidates.emplace_back(path);
  return candidates;
}

std::optional<std::string> FindSoundFont(const std::vector<std::string>& candidates) {
  for (const std::string& path : candidates) {
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file passes, while a directory is
    // refused.
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), R_OK) == 0) {
      return path;
    }
  }
  return std::nullopt;
}

SynthOnSoundFont CreateSynthOnSoundFont(const std::vector<std::string>& candidates,
                                        platform::FluidSynthOptions options) {
  SynthOnSoundFont result;
  std::string looked_for;
  std::string failures;
  for (size_t i = 0; i < candidates.size(); ++i) {
    looked_for += (looked_for.empty() ? "" : ", ") + candidates[i];
    // Passing one candidate at a time lets the loop move on to the next path when a file exists
    // but does not load.
    const std::optional<std::string> found = FindSoundFont({candidates[i]});
    if (!found) continue;
    options.soundfont = *found;
    std::string error;
    result.synth = platform::FluidSynth::Create(options, &error);
    if (result.synth) {
      result.soundfont = *found;
      result.error = MusicError::kOk;
      result.detail.clear();
      return result;
    }
    platform::Trace("Music: soundfont %s cannot be used (%s); trying the next one\n", found->c_str(), error.c_str());
    failures += (failures.empty() ? "" : "; ") + error;
  }
  // A load failure outranks missing files: with one path absent and another damaged, the code is
  // kSynth and the detail holds the load error, not the list of paths.
  if (failures.empty()) {
    result.error = MusicError::kNoSoundFont;
    result.detail = "no General MIDI soundfont; looked for " + looked_for;
  } else {
    result.error = MusicError::kSynth;
    result.detail = failures;
  }
  return result;
}

}  // namespace tam
