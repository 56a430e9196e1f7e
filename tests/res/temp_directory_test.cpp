/*
 * Checks that a TempDirectory is removed with its whole tree and that it chooses its parent folder
 * from the environment. The candidates are tried in turn: XDG_RUNTIME_DIR, then the program's
 * cache folder, then TMPDIR. ScopedEnvironment sets the variables for one case and restores them
 * before the next.
 */
#include "res/temp_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace tam::res {
namespace {

// Sets or unsets environment variables for one scope.
class ScopedEnvironment {
 public:
  // Values go back in the order they were saved, so a name is Set at most once per object.
  ~ScopedEnvironment() {
    for (auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  void Set(const std::string& name, const char* value) {
    const char* old = std::getenv(name.c_str());
    // The old value is copied before setenv can invalidate it; nullopt records a variable that was
    // not set, as opposed to an empty one.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) setenv(name.c_str(), value, 1);
    else unsetenv(name.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(TempDirectoryTest, IsRemovedWithItsSubfolders) {
  std::string path;
  {
    TempDirectory dir;
    ASSERT_TRUE(dir.Valid());
    path = dir.Path();
    std::filesystem::create_directories(path + "songs/Album/deep");
    std::ofstream(path + "songs/Album/deep/a.tam") << "x";
    std::ofstream(path + "mid.tmp") << "x";
  }
  // access fails once the folder is gone, which needs a recursive removal here.
  EXPECT_NE(access(path.c_str(), F_OK), 0) << path << " was left behind";
}

TEST(TempDirectoryTest, FallsBackToAnotherPrivateFolderAndNeverTheWorkingDirectory) {
  TempDirectory scratch;
  const std::string root = scratch.Path();
  std::ofstream(root + "a-file") << "not a folder";
  std::filesystem::create_directories(root + "tmp");
  std::filesystem::create_directories(root + "home");
  const std::string missing = root + "missing";
  // A path below a regular file can never be created, not even by root, so this cache fails for
  // every user.
  const std::string under_file = root + "a-file/below";
  // Not created here: the cases that expect it need TempDirectory to make the missing parents
  // itself.
  const std::string cache = root + "cache";
  const std::string home = root + "home";
  const std::string tmp = root + "tmp";
  const struct {
    const char* what;
    const char* runtime;
    const char* cache;
    const char* home;
    const char* tmpdir;
    std::string expected_parent;  // "" when no folder can be made
  } cases[] = {
      {"runtime folder missing", missing.c_str(), cache.c_str(), nullptr, nullptr, cache + "/tambala-easy"},
      {"runtime folder relative", "relative", cache.c_str(), nullptr, nullptr, cache + "/tambala-easy"},
      {"cache below $HOME", nullptr, nullptr, home.c_str(), nullptr, home + "/.cache/tambala-easy"},
      {"cache unusable", missing.c_str(), under_file.c_str(), nullptr, tmp.c_str(), tmp},
      {"nothing usable", missing.c_str(), under_file.c_str(), nullptr, missing.c_str(), ""},
  };
  const std::string working_directory = std::filesystem::current_path();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before dir, so the folder is removed first and the environment restored after it.
    // All four variables have to be set before dir's constructor reads them.
    ScopedEnvironment environment;
    environment.Set("XDG_RUNTIME_DIR", c.runtime);
    environment.Set("XDG_CACHE_HOME", c.cache);
    environment.Set("HOME", c.home);
    environment.Set("TMPDIR", c.tmpdir);
    TempDirectory dir("tambala-easy");
    if (c.expected_parent.empty()) {
      EXPECT_FALSE(dir.Valid());
      EXPECT_EQ(dir.Path(), "");
      // The failure text names each place that was tried with its reason, not only the last one.
      EXPECT_NE(dir.Failure().find(missing + ": No such file or directory"), std::string::npos) << dir.Failure();
      EXPECT_NE(dir.Failure().find(under_file), std::string::npos) << dir.Failure();
      continue;
    }
    ASSERT_TRUE(dir.Valid()) << dir.Failure();
    // Path() ends in a slash, so the first parent_path only drops that: cache/tambala-easy/x/
    // becomes cache/tambala-easy/x, and the second gives cache/tambala-easy.
    EXPECT_EQ(std::filesystem::path(dir.Path()).parent_path().parent_path().string(), c.expected_parent);
    struct stat info;
    ASSERT_EQ(stat(dir.Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(dir.Path().rfind(working_directory + "/relative", 0), std::string::npos);
  }
}

}  // namespace
}  // namespace tam::res
