/*
 * Loads the skin's bitmaps from an ordered list of folders, where an earlier folder wins over a
 * later one. SkinFolders builds that list and ReadSkinPictures takes it, reading each folder's
 * plain note pictures first because they stand in for missing numbered ones. A picture found
 * nowhere stays empty and does not stop the rest from loading.
 */
#include "play/skin_pictures.h"

#include <cstdio>

#include "platform/bmp_file.h"
#include "platform/trace.h"
#include "res/file_paths.h"

namespace tam {
namespace {

using Picture = std::optional<platform::Bitmap>;

Picture ReadPicture(const std::string& folder, const std::string& name) {
  Picture picture = platform::ReadBmpFile(res::ResolveCaseInsensitive(folder + name));
  // An empty bitmap is turned into no picture, so callers test one condition and the search goes
  // on to the next folder.
  if (picture && picture->Empty()) picture.reset();
  if (!picture) platform::Trace("Skin picture %s%s is missing or not an 8-bit bitmap\n", folder.c_str(), name.c_str());
  return picture;
}

// The picture `name` of the first folder that holds it.
Picture FirstPicture(const std::vector<std::string>& folders, const std::string& name) {
  for (const std::string& folder : folders)
    if (Picture picture = ReadPicture(folder, name)) return picture;
  return std::nullopt;
}

std::string Numbered(const char* format, int n) {
  char name[32];
  std::snprintf(name, sizeof name, format, n);
  return name;
}

// The numbered picture `name` of the first folder that holds it or, failing that, the plain
// picture (`plain`, by folder).
Picture NumberedPicture(const std::vector<std::string>& folders, const std::string& name,
                        const std::vector<Picture>& plain) {
  // A folder's plain picture comes before the next folder's numbered one: if the first folder has
  // note.bmp but no note05.bmp, its note.bmp is used even when the second has note05.bmp. `plain`
  // must have one entry per folder, in the same order.
  for (size_t i = 0; i < folders.size(); ++i) {
    if (Picture picture = ReadPicture(folders[i], name)) return picture;
    if (plain[i]) return plain[i];
  }
  return std::nullopt;
}

}  // namespace

SkinPictures ReadSkinPictures(const std::vector<std::string>& folders) {
  SkinPictures skin;
  // Each folder's plain pictures, read once: the fallback of its numbered ones.
  std::vector<Picture> plain_notes, plain_holds;
  // An entry is added even when reading fails, which keeps the indices in step with `folders`.
  for (const std::string& folder : folders) {
    plain_notes.push_back(ReadPicture(folder, "note.bmp"));
    plain_holds.push_back(ReadPicture(folder, "lnote.bmp"));
  }
  for (const Picture& note : plain_notes) {
    if (!note) continue;
    skin.palette = note;
    break;
  }
  for (int lane = 0; lane < 7; ++lane)
    skin.beams[static_cast<size_t>(lane)] = FirstPicture(folders, Numbered("bar%d.bmp", lane));
  skin.background = FirstPicture(folders, "bggame.bmp");
  for (int code = 0; code < 16; ++code) {
    const auto c = static_cast<size_t>(code);
    skin.notes[c] = NumberedPicture(folders, Numbered("note%02d.bmp", code), plain_notes);
    skin.hold_bodies[c] = NumberedPicture(folders, Numbered("lnote%02d.bmp", code), plain_holds);
  }
  return skin;
}

std::vector<std::string> SkinFolders(const std::string& program_dir, const std::string& user_data_dir) {
  std::vector<std::string> folders;
  const std::string own = user_data_dir + "skin/";
  // With an empty data folder, `own` would be the relative path "skin/", looked up in the working
  // directory.
  if (!user_data_dir.empty() && res::IsDirectory(own)) folders.push_back(own);
  folders.push_back(program_dir + "skin/");
  return folders;
}

}  // namespace tam
