/*
 * Picks the soundfont by trying candidate paths in order.
 */
#include "audio/soundfont_locator.h"

#include <unistd.h>

namespace tam::tools {

std::vector<std::string> DefaultSoundfontPaths() {
  return {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"};
}

// The order of the list decides. Paths that fail are collected for the message, which says
// "nothing" when the list is empty.
Result<std::string> FindSoundfont(const std::vector<std::string>& candidates) {
  std::string looked;
  for (const auto& path : candidates) {
    if (access(path.c_str(), R_OK) == 0) return Result<std::string>::Ok(path);
    looked += (looked.empty() ? "" : ", ") + path;
  }
  return Result<std::string>::Fail(
      "no General MIDI soundfont found (looked for " + (looked.empty() ? "nothing" : looked) +
      "); install fluid-soundfont-gm (scripts/setup.sh does)");
}

}  // namespace tam::tools
