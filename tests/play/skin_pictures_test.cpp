#include "play/skin_pictures.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/bmp_file.h"
#include "res/file_paths.h"
#include "res/temp_directory.h"

namespace tam {
namespace {

std::string Numbered(const char* format, int n) {
  char name[32];
  std::snprintf(name, sizeof name, format, n);
  return name;
}

// Every picture of a skin, without its ".bmp".
std::vector<std::string> AllPictures() {
  std::vector<std::string> names{"note", "lnote", "bggame"};
  for (int lane = 0; lane < 7; ++lane) names.push_back(Numbered("bar%d", lane));
  for (int code = 0; code < 16; ++code) names.push_back(Numbered("note%02d", code));
  for (int code = 0; code < 16; ++code) names.push_back(Numbered("lnote%02d", code));
  return names;
}

// Each picture is one palette index, which tells the picture and the folder it came from.
constexpr uint8_t kProgramFill = 100;
constexpr uint8_t kPlayerFill = 160;
uint8_t Fill(const std::string& name, uint8_t base) {
  const std::vector<std::string> names = AllPictures();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<uint8_t>(base + i);
  ADD_FAILURE() << "no picture " << name;
  return 0;
}

void WritePicture(const std::string& folder, const std::string& file, const std::string& name, uint8_t base) {
  ASSERT_TRUE(platform::WriteBmpFile(folder + file, platform::Bitmap(4, 2, Fill(name, base))));
}

// The picture each field of `skin` holds, by the name the test gives it: "palette", "bggame",
// "bar0".., "note00".. for the notes and "lnote00".. for the hold bodies.
std::vector<std::pair<std::string, const std::optional<platform::Bitmap>*>> Fields(const SkinPictures& skin) {
  std::vector<std::pair<std::string, const std::optional<platform::Bitmap>*>> fields{{"palette", &skin.palette},
                                                                                      {"bggame", &skin.background}};
  for (int lane = 0; lane < 7; ++lane) fields.emplace_back(Numbered("bar%d", lane), &skin.beams[static_cast<size_t>(lane)]);
  for (int code = 0; code < 16; ++code) {
    fields.emplace_back(Numbered("note%02d", code), &skin.notes[static_cast<size_t>(code)]);
    fields.emplace_back(Numbered("lnote%02d", code), &skin.hold_bodies[static_cast<size_t>(code)]);
  }
  return fields;
}

// The program's own picture a field shows when the player's folder gives it none.
std::string ProgramPicture(const std::string& field) { return field == "palette" ? "note" : field; }

TEST(SkinPicturesTest, EachPictureTheFolderOfThePlayerLacksIsTheProgramsOwn) {
  struct Case {
    const char* what;
    std::vector<std::string> player_files;  // written as pictures; a name ending in '!' is a damaged file
    // The fields that show a picture of the player's folder, and which one; "note*" stands for
    // every numbered note, "lnote*" for every hold body.
    std::vector<std::pair<std::string, std::string>> from_player;
  };
  const Case cases[] = {
      {"an empty folder", {}, {}},
      {"only a background", {"bggame.bmp"}, {{"bggame", "bggame"}}},
      {"the two plain pictures", {"note.bmp", "lnote.bmp"}, {{"palette", "note"}, {"note*", "note"}, {"lnote*", "lnote"}}},
      {"two numbered ones", {"note05.bmp", "lnote07.bmp", "bar3.bmp"},
       {{"note05", "note05"}, {"lnote07", "lnote07"}, {"bar3", "bar3"}}},
      {"names in capitals", {"NOTE03.BMP", "BgGame.Bmp"}, {{"note03", "note03"}, {"bggame", "bggame"}}},
      {"damaged pictures", {"note.bmp!", "bar2.bmp!", "lnote.bmp!", "note04.bmp"}, {{"note04", "note04"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    res::TempDirectory dir;
    const std::string program = dir.Path() + "program/skin/";
    const std::string player = dir.Path() + "player/skin/";
    ASSERT_TRUE(res::MakeDirectories(program));
    ASSERT_TRUE(res::MakeDirectories(player));
    for (const std::string& name : AllPictures()) WritePicture(program, name + ".bmp", name, kProgramFill);
    for (std::string file : c.player_files) {
      if (file.back() == '!') {
        file.pop_back();
        std::ofstream(player + file) << "not a picture";
        continue;
      }
      std::string name = file.substr(0, file.size() - 4);
      for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      WritePicture(player, file, name, kPlayerFill);
    }

    const SkinPictures skin = ReadSkinPictures({player, program});
    for (const auto& [field, picture] : Fields(skin)) {
      SCOPED_TRACE(field);
      uint8_t expected = Fill(ProgramPicture(field), kProgramFill);
      for (const auto& [pattern, name] : c.from_player) {
        const bool every = pattern.back() == '*' && field.starts_with(pattern.substr(0, pattern.size() - 1)) &&
                           field.size() == pattern.size() + 1;
        if (pattern == field || every) expected = Fill(name, kPlayerFill);
      }
      ASSERT_TRUE(*picture);
      EXPECT_EQ((*picture)->At(0, 0), expected);
    }
  }
}

TEST(SkinPicturesTest, APictureThatNoFolderHoldsIsLeftOut) {
  res::TempDirectory dir;
  const std::string program = dir.Path() + "program/skin/";
  const std::string player = dir.Path() + "player/skin/";
  ASSERT_TRUE(res::MakeDirectories(program));
  ASSERT_TRUE(res::MakeDirectories(player));
  // Neither has a background, a beam or a hold body; only the player's has a note.
  WritePicture(player, "note.bmp", "note", kPlayerFill);
  WritePicture(program, "note02.bmp", "note02", kProgramFill);
  const SkinPictures skin = ReadSkinPictures({player, program});
  EXPECT_FALSE(skin.background);
  for (const auto& beam : skin.beams) EXPECT_FALSE(beam);
  for (const auto& hold : skin.hold_bodies) EXPECT_FALSE(hold);
  ASSERT_TRUE(skin.palette);
  for (const auto& note : skin.notes) {
    ASSERT_TRUE(note);
    EXPECT_EQ(note->At(0, 0), Fill("note", kPlayerFill)) << "the player's plain note comes before the program's numbered one";
  }
}

TEST(SkinPicturesTest, ThePlayersFolderIsLookedInFirstWhenItExists) {
  res::TempDirectory dir;
  const std::string program = dir.Path() + "program/";
  const std::string data = dir.Path() + "data/";
  ASSERT_TRUE(res::MakeDirectories(data));
  EXPECT_EQ(SkinFolders(program, data), std::vector<std::string>{program + "skin/"}) << "no skin folder of the player's";
  ASSERT_TRUE(res::MakeDirectories(data + "skin/"));
  EXPECT_EQ(SkinFolders(program, data), (std::vector<std::string>{data + "skin/", program + "skin/"}));
  EXPECT_EQ(SkinFolders(program, ""), std::vector<std::string>{program + "skin/"}) << "no data folder";
}

}  // namespace
}  // namespace tam
