#pragma once
#include <string>
#include <vector>

#include "art/colour.h"

namespace tam::tools::icongen {

// A note drawn on every icon: its lane (0..6), how far it has fallen (0 the top of the
// field, 1 the judgement line) and the length of a held note's body (0 for a plain note).
struct IconNote {
  int lane = 0;
  double at = 0;
  double hold = 0;
  art::Rgb colour;
};

// One edition's icon: its file name (without extension) and colours.
struct IconStyle {
  std::string name;
  art::Rgb top, bottom, rim, line;
};

struct IconSource {
  std::vector<IconStyle> icons;
  std::vector<IconNote> notes;
};

// Reads the icon source (content/icons/icons.txt); on failure returns false and sets *error
// to "file:line: message".
bool ParseIconSource(const std::string& text, const std::string& file, IconSource* out,
                     std::string* error);

}  // namespace tam::tools::icongen
