/*
 * Checks how file names and the program, user data and user cache folders are found. Each test
 * builds a small tree in a TempDirectory, whose Path() ends in a slash, and compares the answers
 * with paths below it. The lookups read environment variables, which the whole test process
 * shares, so a test that changes HOME or an XDG variable puts the old value back at its end.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "res/file_paths.h"
#include "res/temp_directory.h"
#include "song/chart_header_cache.h"

namespace tam::res {
namespace {

TEST(FilePathsTest, ResolvesNamesWithoutRegardToCase) {
  TempDirectory dir;
  ASSERT_TRUE(MakeDirectories(dir.Path() + "Album/Pop"));
  std::ofstream(dir.Path() + "Album/Pop/Song.TAM") << "x";
  const std::string base = dir.Path();
  EXPECT_EQ(ResolveCaseInsensitive(base + "Album/Pop/Song.TAM"), base + "Album/Pop/Song.TAM");
  EXPECT_EQ(ResolveCaseInsensitive(base + "album/POP/song.tam"), base + "Album/Pop/Song.TAM");
  // Album exists, but the missing rock folder makes the whole lookup fail, so even the first part
  // keeps the caller's spelling.
  EXPECT_EQ(ResolveCaseInsensitive(base + "album/rock/song.tam"), base + "album/rock/song.tam")
      << "an unresolvable name comes back unchanged";
}

TEST(FilePathsTest, ProgramDirectoryPrefersTheEnvironmentThenTheExecutablesFolder) {
  TempDirectory dir;
  ASSERT_TRUE(MakeDirectories(dir.Path() + "bin/data/Common"));
  unsetenv("TAMBALA_DATA");
  EXPECT_EQ(FindProgramDirectory(dir.Path() + "bin/tambala"), dir.Path() + "bin/data/");
  ASSERT_TRUE(MakeDirectories(dir.Path() + "bin/Common"));
  // Both bin/data/Common and bin/Common exist now, and the folder next to the executable wins.
  EXPECT_EQ(FindProgramDirectory(dir.Path() + "bin/tambala"), dir.Path() + "bin/");
  setenv("TAMBALA_DATA", "/somewhere/else", 1);
  // The variable is taken without looking for Common below it, and the missing final slash is
  // added.
  EXPECT_EQ(FindProgramDirectory(dir.Path() + "bin/tambala"), "/somewhere/else/");
  unsetenv("TAMBALA_DATA");
}

TEST(FilePathsTest, AnInstalledCopyFindsItsDataFromTheInstalledExecutables) {
  struct Case {
    const char* executable;  // below the prefix
    const char* data;        // the folder that holds Common/, below the prefix
  };
  const Case cases[] = {
      {"games/tambala", "share/games/tambala/"},
      {"games/tambala-easy", "share/games/tambala/"},
      {"bin/tambala", "share/tambala/"},
  };
  // A value left in the environment would win over the search from the executable, as the test
  // above shows.
  unsetenv("TAMBALA_DATA");
  for (const Case& c : cases) {
    TempDirectory dir;
    const std::string prefix = dir.Path() + "usr/";
    ASSERT_TRUE(MakeDirectories(prefix + c.data + "Common"));
    const std::string exe = prefix + c.executable;
    // Only the executable's folder is made, not the executable: the search works from the path
    // alone.
    ASSERT_TRUE(MakeDirectories(exe.substr(0, exe.find_last_of('/'))));
    const std::string found = FindProgramDirectory(exe);
    EXPECT_TRUE(IsDirectory(found + "Common")) << c.executable << " found " << found;
    // Comparing real paths accepts an answer spelled with ".." or through a link. With a null
    // buffer realpath allocates the result, hence the free calls below.
    char* real = realpath(found.c_str(), nullptr);
    ASSERT_NE(real, nullptr) << found;
    char* want = realpath((prefix + c.data).c_str(), nullptr);
    EXPECT_EQ(std::string(real), std::string(want)) << c.executable;
    std::free(real);
    std::free(want);
    EXPECT_EQ(found.back(), '/');
  }
}

TEST(FilePathsTest, EachEditionWritesInItsOwnDataFolder) {
  TempDirectory dir;
  const char* old_data = std::getenv("XDG_DATA_HOME");
  const char* old_home = std::getenv("HOME");
  // The text is copied because setenv may invalidate what getenv returned; afterwards the old
  // pointers serve only to tell unset from set.
  const std::string saved_data = old_data ? old_data : "", saved_home = old_home ? old_home : "";
  setenv("XDG_DATA_HOME", (dir.Path() + "my data").c_str(), 1);
  EXPECT_EQ(FindUserDataDirectory("tambala"), dir.Path() + "my data/tambala/");
  EXPECT_EQ(FindUserDataDirectory("tambala-easy"), dir.Path() + "my data/tambala-easy/");
  EXPECT_TRUE(IsDirectory(dir.Path() + "my data/tambala-easy")) << "the folder is made";
  setenv("XDG_DATA_HOME", "relative/data", 1);
  setenv("HOME", (dir.Path() + "home").c_str(), 1);
  // The lookup falls back to .local/share below HOME, which does not exist yet.
  EXPECT_EQ(FindUserDataDirectory("tambala"), dir.Path() + "home/.local/share/tambala/")
      << "a relative XDG_DATA_HOME is ignored";
  // An unset variable has to be unset again: an empty value is not the same state.
  if (old_data) setenv("XDG_DATA_HOME", saved_data.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  if (old_home) setenv("HOME", saved_home.c_str(), 1);
  else unsetenv("HOME");
}

TEST(FilePathsTest, EachEditionCachesInItsOwnFolderWhereverTheCacheIsLookedFor) {
  // The song cache, the chart cache and the temporary files all ask this one lookup.
  TempDirectory dir;
  const char* old_cache = std::getenv("XDG_CACHE_HOME");
  const char* old_home = std::getenv("HOME");
  const std::string saved_cache = old_cache ? old_cache : "", saved_home = old_home ? old_home : "";
  // The final slash here must not be doubled in the answers below.
  setenv("XDG_CACHE_HOME", (dir.Path() + "my cache/").c_str(), 1);
  setenv("HOME", (dir.Path() + "home").c_str(), 1);
  EXPECT_EQ(FindUserCacheDirectory("tambala"), dir.Path() + "my cache/tambala/");
  EXPECT_EQ(FindUserCacheDirectory("tambala-easy"), dir.Path() + "my cache/tambala-easy/");
  // Unlike the user data lookup, this one only names the folder; whoever writes to the cache has
  // to make it.
  EXPECT_FALSE(IsDirectory(dir.Path() + "my cache")) << "the folder is not made";
  setenv("XDG_CACHE_HOME", "relative/cache", 1);
  EXPECT_EQ(FindUserCacheDirectory("tambala"), dir.Path() + "home/.cache/tambala/") << "a relative XDG_CACHE_HOME is ignored";
  unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(FindUserCacheDirectory("tambala"), dir.Path() + "home/.cache/tambala/");
  EXPECT_EQ(tam::ChartHeaderCache::FileFor("tambala"), dir.Path() + "home/.cache/tambala/charts.cache");
  // Without HOME, the account's home folder (as for the settings and the scores).
  unsetenv("HOME");
  const passwd* account = getpwuid(getuid());
  ASSERT_NE(account, nullptr);
  // getpwuid returns static storage that a later call may overwrite, so the text is copied before
  // the lookup runs.
  std::string account_home = account->pw_dir;
  // Accounts may list their home with or without a final slash: /root and /root/ both have to give
  // /root/.cache/tambala/.
  if (account_home.back() != '/') account_home += '/';
  EXPECT_EQ(FindUserCacheDirectory("tambala"), account_home + ".cache/tambala/");
  // Both variables are unset at this point, so only values that existed before need restoring.
  if (old_cache) setenv("XDG_CACHE_HOME", saved_cache.c_str(), 1);
  if (old_home) setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace tam::res
