/*
 * Exercises temporary folders, from creation to deletion, on real files below a scratch folder. A
 * lock on a folder's .lock file tells a running copy from a dead one, so the tests take and probe
 * real flock locks within one process. The clean-up tests lay out folders that differ in name,
 * lock, age or contents, then check both the returned count and what is still on disk.
 */
#include "platform/temp_folders.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "res/temp_directory.h"
#include "support/fifo_watchdog.h"

namespace tam::platform {
namespace {

namespace fs = std::filesystem;

// Uses lstat, so a symbolic link counts as existing by itself, whatever its target.
bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// Sets a file's or folder's modification time `seconds` into the past.
void MakeOld(const std::string& path, int seconds) {
  // The first entry is the access time and the second the modification time; AT_SYMLINK_NOFOLLOW
  // below would date a link itself, not its target.
  const timespec times[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
  // A failed ASSERT leaves only this helper; the calling test goes on with the folder still fresh.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(TempFoldersTest, RemoveTreeTakesEverythingBelowButNeverFollowsALink) {
  res::TempDirectory scratch;
  const std::string tree = scratch.Path() + "tree";
  const std::string outside = scratch.Path() + "outside";
  fs::create_directories(tree + "/a/b/c");
  fs::create_directories(tree + "/locked");
  fs::create_directories(outside);
  std::ofstream(tree + "/global.tmp") << "x";
  std::ofstream(tree + "/a/b/c/deep.txt") << "x";
  std::ofstream(tree + "/locked/inside.txt") << "x";
  std::ofstream(outside + "/keep.txt") << "mine";
  fs::create_directory_symlink(outside, tree + "/a/link");
  // Without special privileges a folder of mode 0 can be neither listed nor entered, so removal
  // has to restore access before it can delete inside.txt.
  chmod((tree + "/locked").c_str(), 0);  // a folder its owner made unreadable

  EXPECT_TRUE(RemoveTree(tree));
  EXPECT_FALSE(Exists(tree));
  EXPECT_TRUE(Exists(outside + "/keep.txt")) << "the link's target is not ours to remove";
  EXPECT_TRUE(RemoveTree(tree)) << "nothing left is success";
}

TEST(TempFoldersTest, NamesAreTheOnesMkdtempMakes) {
  // After the prefix and a dash come exactly six letters or digits: "AbC12" has five, "AbC1234"
  // seven, and "Ab.123" has six characters but one is a dot.
  const struct {
    const char* name;
    bool ours;
  } cases[] = {
      {"tambala-AbC123", true}, {"tambala-000000", true}, {"tambala-AbC12", false},
      {"tambala-AbC1234", false}, {"tambala-easy", false}, {"tambala-Ab.123", false},
      {"tambalaxAbC123", false}, {"other-AbC123", false}, {"tambala-0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsTempFolderName(c.name, "tambala"), c.ours) << c.name;
}

TEST(TempFoldersTest, AFolderIsPrivateAndLockedForItsWholeLife) {
  res::TempDirectory scratch;
  int error = 0;
  std::string path;
  {
    LockedTempFolder folder = LockedTempFolder::Make(scratch.Path() + ".", "tambala", &error);
    ASSERT_TRUE(folder.Valid()) << error;
    // Copied out because the path is still needed once the folder object has gone.
    path = folder.Path();
    EXPECT_TRUE(IsTempFolderName(path.substr(path.rfind('/') + 1), "tambala"));
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // flock locks belong to the open file description, so this second open conflicts with the
    // folder's own lock even inside one process. Closing it does not release that lock.
    const int lock = open((path + "/.lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    EXPECT_NE(flock(lock, LOCK_EX | LOCK_NB), 0) << "the lock is held while the folder lives";
    close(lock);
    // Leaves nested content behind, so the end of the scope has to remove a whole tree and not
    // just an empty folder.
    fs::create_directories(path + "/sub/folder");
  }
  EXPECT_FALSE(Exists(path));

  // A missing base is not created: the result is invalid and the reason comes back through
  // `error`.
  LockedTempFolder none = LockedTempFolder::Make(scratch.Path() + "missing", "tambala", &error);
  EXPECT_FALSE(none.Valid());
  EXPECT_EQ(error, ENOENT);
}

TEST(TempFoldersTest, OnlyTheFoldersOfDeadRunsAreRemoved) {
  res::TempDirectory scratch;
  const std::string base = scratch.Path() + "base";
  fs::create_directories(base);
  int error = 0;
  // A running copy: its lock is held (by this process, through its own open file).
  LockedTempFolder running = LockedTempFolder::Make(base, "tambala", &error);
  ASSERT_TRUE(running.Valid());
  std::ofstream(running.Path() + "/global.tmp") << "in use";
  // A killed run: its lock file is there, but nobody holds the lock any more.
  const std::string dead = base + "/tambala-Dead01";
  fs::create_directories(dead + "/sub");
  // The temporary stream creates an empty file and closes it at once, so nothing holds a lock on
  // it.
  std::ofstream(dead + "/.lock");
  std::ofstream(dead + "/mid.tmp") << "left";
  // Folders of an older version (no lock file): removed once old, and only with our files in.
  const std::string legacy_old = base + "/tambala-Old001";
  fs::create_directories(legacy_old);
  std::ofstream(legacy_old + "/global.tmp") << "left";
  // Must follow the write above: creating a file in a folder renews the folder's modification
  // time. 7200 seconds is past the 3600 the clean-up is given.
  MakeOld(legacy_old, 7200);
  const std::string legacy_fresh = base + "/tambala-New001";  // or one being made right now
  fs::create_directories(legacy_fresh);
  const std::string legacy_foreign = base + "/tambala-Odd001";
  fs::create_directories(legacy_foreign);
  // This name is not in the list passed to the clean-up, so age alone must not condemn the folder.
  std::ofstream(legacy_foreign + "/notes.txt") << "someone's";
  MakeOld(legacy_foreign, 7200);
  // Not ours by name, or a link.
  const std::string other_name = base + "/tambala-easy";
  fs::create_directories(other_name);
  // An unlocked .lock would mark a dead run, so only the four-character ending "easy" keeps this
  // folder.
  std::ofstream(other_name + "/.lock");
  const std::string target = scratch.Path() + "target";
  fs::create_directories(target);
  // Followed through the link, this would look like a dead run's folder; both link and target must
  // stay.
  std::ofstream(target + "/.lock");
  fs::create_directory_symlink(target, base + "/tambala-Link01");

  // The two are `dead`, by its unheld lock, and `legacy_old`, by its age and its known file name.
  EXPECT_EQ(RemoveDeadRunFolders(base, "tambala", {"global.tmp", "mid.tmp", "inf.tmp"}, 3600), 2);
  EXPECT_TRUE(Exists(running.Path() + "/global.tmp"));
  EXPECT_FALSE(Exists(dead));
  EXPECT_FALSE(Exists(legacy_old));
  EXPECT_TRUE(Exists(legacy_fresh));
  EXPECT_TRUE(Exists(legacy_foreign + "/notes.txt"));
  EXPECT_TRUE(Exists(other_name));
  EXPECT_TRUE(Exists(base + "/tambala-Link01"));
  EXPECT_TRUE(Exists(target + "/.lock"));
}

TEST(TempFoldersTest, AFifoInPlaceOfALockNeverHoldsTheCleanUp) {
  res::TempDirectory scratch;
  const std::string base = scratch.Path() + "base";
  const std::string odd = base + "/tambala-Fifo01";
  fs::create_directories(odd);
  const std::string lock = odd + "/.lock";
  // A plain open of a FIFO for reading blocks until a writer appears, which would hang a clean-up
  // that opens the lock file carelessly.
  ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
  // Starts at a value that is no count, so a call that never finished cannot pass for a result.
  int removed = -1;
  EXPECT_TRUE(testing_support::ReturnsWithoutWaiting({lock}, [&] {
    removed = RemoveDeadRunFolders(base, "tambala", {"global.tmp"}, 3600);
  })) << "the clean-up waited on the FIFO";
  // Nobody holds a lock on it: the folder is a dead run's.
  EXPECT_EQ(removed, 1);
  EXPECT_FALSE(Exists(odd));
}

}  // namespace
}  // namespace tam::platform
