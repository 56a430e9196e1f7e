#pragma once
#include <string>

namespace tam {

// The player's settings as the program holds them while it runs, with their defaults.
// (Their store on disk is the settings file; values the program does not yet use are added
// with the screens that use them.)
struct Settings {
  int volume = 100;   // "VOLUME": effect and music volume, 0..100
  int bitblt = 1;     // "BITBLT": use of video memory for sprites, 0 or 1
  // "MAKERURL": the maker's web address under the version text of the main menu.
  std::string maker_url = "www.brasswood-studio.example";
};

}  // namespace tam
