#pragma once
#include <array>
#include <optional>
#include <string>

#include "platform/bitmap.h"

namespace tam {

// The pictures of the skin play screen, read as plain files from a skin folder. A picture that
// is missing or not an 8-bit bitmap is empty (nullopt), except the numbered notes and hold
// bodies, which fall back to the plain "note.bmp" and "lnote.bmp".
struct SkinPictures {
  std::optional<platform::Bitmap> palette;                   // note.bmp: its colours are the screen's
  std::array<std::optional<platform::Bitmap>, 7> beams;      // bar0..6.bmp, one per lane
  std::optional<platform::Bitmap> background;                // bggame.bmp, 640 x 480
  std::array<std::optional<platform::Bitmap>, 16> notes;     // note00..15.bmp, by lane code
  std::array<std::optional<platform::Bitmap>, 16> hold_bodies;  // lnote00..15.bmp, by lane code
};

// Reads the skin in `folder` (ending with '/'); file names are matched without regard to case.
// Each missing picture is named in the trace.
SkinPictures ReadSkinPictures(const std::string& folder);

// The skin folder, ending with '/': the player's own "skin/" in the edition's data folder
// `user_data_dir` when that folder exists, otherwise "skin/" below the program directory.
std::string SkinFolder(const std::string& program_dir, const std::string& user_data_dir);

}  // namespace tam
