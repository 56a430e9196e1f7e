#pragma once
#include <string>
#include <vector>

#include "common/result.h"

namespace tam::tools {

// The General MIDI soundfonts we render with, in order of preference: Debian's
// fluid-soundfont-gm, then timgm6mb-soundfont.
std::vector<std::string> DefaultSoundfontPaths();

// The first of `candidates` that exists as a readable file; the failure names every path
// that was looked for.
Result<std::string> FindSoundfont(const std::vector<std::string>& candidates);

}  // namespace tam::tools
