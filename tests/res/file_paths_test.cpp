#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "res/file_paths.h"
#include "res/temp_directory.h"

namespace tam::res {
namespace {

TEST(FilePathsTest, ResolvesNamesWithoutRegardToCase) {
  TempDirectory dir;
  ASSERT_TRUE(MakeDirectories(dir.Path() + "Album/Pop"));
  std::ofstream(dir.Path() + "Album/Pop/Song.TAM") << "x";
  const std::string base = dir.Path();
  EXPECT_EQ(ResolveCaseInsensitive(base + "Album/Pop/Song.TAM"), base + "Album/Pop/Song.TAM");
  EXPECT_EQ(ResolveCaseInsensitive(base + "album/POP/song.tam"), base + "Album/Pop/Song.TAM");
  EXPECT_EQ(ResolveCaseInsensitive(base + "album/rock/song.tam"), base + "album/rock/song.tam")
      << "an unresolvable name comes back unchanged";
}

TEST(FilePathsTest, ProgramDirectoryPrefersTheEnvironmentThenTheExecutablesFolder) {
  TempDirectory dir;
  ASSERT_TRUE(MakeDirectories(dir.Path() + "bin/data/Common"));
  unsetenv("TAMBALA_DATA");
  EXPECT_EQ(FindProgramDirectory(dir.Path() + "bin/tambala"), dir.Path() + "bin/data/");
  ASSERT_TRUE(MakeDirectories(dir.Path() + "bin/Common"));
  EXPECT_EQ(FindProgramDirectory(dir.Path() + "bin/tambala"), dir.Path() + "bin/");
  setenv("TAMBALA_DATA", "/somewhere/else", 1);
  EXPECT_EQ(FindProgramDirectory(dir.Path() + "bin/tambala"), "/somewhere/else/");
  unsetenv("TAMBALA_DATA");
}

}  // namespace
}  // namespace tam::res
