#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/bitmap.h"

namespace tam {

// The pictures of the skin play screen, read as plain files from the skin folders. A picture
// that no folder holds as an 8-bit bitmap is empty (nullopt), except the numbered notes and hold
// bodies, which fall back to the plain "note.bmp" and "lnote.bmp".
struct SkinPictures {
  std::optional<platform::Bitmap> palette;                   // note.bmp: its colours are the screen's
  std::array<std::optional<platform::Bitmap>, 7> beams;      // bar0..6.bmp, one per lane
  std::optional<platform::Bitmap> background;                // bggame.bmp, 640 x 480
  std::array<std::optional<platform::Bitmap>, 16> notes;     // note00..15.bmp, by lane code
  std::array<std::optional<platform::Bitmap>, 16> hold_bodies;  // lnote00..15.bmp, by lane code
};

// Reads the skin from `folders` (each ending with '/'), the player's own first: every picture
// comes from the first folder that holds it, so a folder that lacks some pictures (or holds
// some that cannot be read) keeps the later folders' pictures for them. A numbered note or
// hold body that a folder lacks is that folder's plain one, when it has that. File names are
// matched without regard to case; each picture a folder lacks is named in the trace.
SkinPictures ReadSkinPictures(const std::vector<std::string>& folders);

// The skin folders, each ending with '/', in the order ReadSkinPictures looks in them: the
// player's own "skin/" in the edition's data folder `user_data_dir` when that folder exists,
// then "skin/" below the program directory.
std::vector<std::string> SkinFolders(const std::string& program_dir, const std::string& user_data_dir);

}  // namespace tam
