#include "sound/general_midi_soundfont.h"

#include <sys/stat.h>
#include <unistd.h>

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
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), R_OK) == 0) {
      return path;
    }
  }
  return std::nullopt;
}

}  // namespace tam
