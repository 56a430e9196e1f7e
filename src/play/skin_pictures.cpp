/*
 * Loads the pictures of a skin folder into one SkinPictures value and chooses which folder that
 * is. Each picture goes through the same reader, which turns a failed or empty one into nullopt
 * and a trace line, so one bad file does not stop the others from loading.
 */
#include "play/skin_pictures.h"

#include <cstdio>

#include "platform/bmp_file.h"
#include "platform/trace.h"
#include "res/file_paths.h"

namespace tam {
namespace {

std::optional<platform::Bitmap> ReadPicture(const std::string& folder, const std::string& name) {
  std::optional<platform::Bitmap> picture = platform::ReadBmpFile(res::ResolveCaseInsensitive(folder + name));
  // A bitmap without pixels counts as missing, so callers have only nullopt to test for.
  if (picture && picture->Empty()) picture.reset();
  if (!picture) platform::Trace("Skin picture %s%s is missing or not an 8-bit bitmap\n", folder.c_str(), name.c_str());
  return picture;
}

std::string Numbered(const char* format, int n) {
  char name[32];
  std::snprintf(name, sizeof name, format, n);
  return name;
}

}  // namespace

SkinPictures ReadSkinPictures(const std::string& folder) {
  SkinPictures skin;
  skin.palette = ReadPicture(folder, "note.bmp");
  for (int lane = 0; lane < 7; ++lane) skin.beams[static_cast<size_t>(lane)] = ReadPicture(folder, Numbered("bar%d.bmp", lane));
  skin.background = ReadPicture(folder, "bggame.bmp");
  // Read once before the loop, as any of the 16 codes may need a copy; the notes fall back to the
  // palette picture in the same way.
  const std::optional<platform::Bitmap> plain_hold = ReadPicture(folder, "lnote.bmp");
  for (int code = 0; code < 16; ++code) {
    const auto c = static_cast<size_t>(code);
    skin.notes[c] = ReadPicture(folder, Numbered("note%02d.bmp", code));
    if (!skin.notes[c]) skin.notes[c] = skin.palette;
    skin.hold_bodies[c] = ReadPicture(folder, Numbered("lnote%02d.bmp", code));
    if (!skin.hold_bodies[c]) skin.hold_bodies[c] = plain_hold;
  }
  return skin;
}

std::string SkinFolder(const std::string& program_dir, const std::string& user_data_dir) {
  const std::string own = user_data_dir + "skin/";
  // An empty user folder must not be accepted here: the path would become the relative "skin/".
  if (!user_data_dir.empty() && res::IsDirectory(own)) return own;
  return program_dir + "skin/";
}

}  // namespace tam
