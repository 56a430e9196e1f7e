/*
 * Checks where TempDirectory puts its folder, that the folder is private, and that it is gone
 * afterwards. The tests steer the choice of place through environment variables and compare the
 * parent of the folder made with the one expected. Places that are missing or unusable are made
 * with plain files and paths; full ones need small file systems mounted in a child process, whose
 * mounts and environment never reach the test process. The child reports back as text lines, which
 * the parent checks.
 */
#include "res/temp_directory.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

namespace tam::res {
namespace {

// Sets or unsets environment variables for one scope.
class ScopedEnvironment {
 public:
  // Puts the saved values back in the order they were saved, so a name should be set once in a
  // scope.
  ~ScopedEnvironment() {
    for (auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  void Set(const std::string& name, const char* value) {
    const char* old = std::getenv(name.c_str());
    // The old value is copied before setenv, which may invalidate the pointer from getenv. nullopt
    // records that the variable was not set, which differs from being empty.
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
    // The inner scope ends the object's life before the check below looks for its folder.
    TempDirectory dir;
    ASSERT_TRUE(dir.Valid());
    path = dir.Path();
    std::filesystem::create_directories(path + "songs/Album/deep");
    std::ofstream(path + "songs/Album/deep/a.tam") << "x";
    std::ofstream(path + "mid.tmp") << "x";
  }
  EXPECT_NE(access(path.c_str(), F_OK), 0) << path << " was left behind";
}

TEST(TempDirectoryTest, FallsBackToAnotherPrivateFolderAndNeverTheWorkingDirectory) {
  TempDirectory scratch;
  const std::string root = scratch.Path();
  std::ofstream(root + "a-file") << "not a folder";
  std::filesystem::create_directories(root + "tmp");
  std::filesystem::create_directories(root + "home");
  const std::string missing = root + "missing";
  // A path below a regular file cannot be created even by root, whom permission bits would not
  // stop.
  const std::string under_file = root + "a-file/below";
  const std::string cache = root + "cache";
  const std::string home = root + "home";
  const std::string tmp = root + "tmp";
  // A nullptr unsets the variable for that case. The pointers lead into the strings above, which
  // outlive the table.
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
    ScopedEnvironment environment;
    environment.Set("XDG_RUNTIME_DIR", c.runtime);
    environment.Set("XDG_CACHE_HOME", c.cache);
    environment.Set("HOME", c.home);
    environment.Set("TMPDIR", c.tmpdir);
    TempDirectory dir("tambala-easy");
    if (c.expected_parent.empty()) {
      EXPECT_FALSE(dir.Valid());
      EXPECT_EQ(dir.Path(), "");
      // When no place works, the failure text has to name the places tried, here one that is
      // missing and one below a file.
      EXPECT_NE(dir.Failure().find(missing + ": No such file or directory"), std::string::npos) << dir.Failure();
      EXPECT_NE(dir.Failure().find(under_file), std::string::npos) << dir.Failure();
      continue;
    }
    ASSERT_TRUE(dir.Valid()) << dir.Failure();
    // Path() ends with a slash, so the first parent_path only drops that: "/c/tambala-easy/x/"
    // becomes "/c/tambala-easy/x", and the second gives "/c/tambala-easy".
    EXPECT_EQ(std::filesystem::path(dir.Path()).parent_path().parent_path().string(), c.expected_parent);
    struct stat info;
    ASSERT_EQ(stat(dir.Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A relative runtime folder must be passed over, not resolved against the working directory.
    EXPECT_EQ(dir.Path().rfind(working_directory + "/relative", 0), std::string::npos);
  }
}

// Writes `text` to the file `path` (for /proc files); false when it cannot.
bool WriteProcFile(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The text goes in a single write, as the kernel wants for an id map.
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

// Enters a mount namespace of this process's own (as root, or as a user through a user
// namespace), whose mounts nobody else sees; "" when that worked, else why not.
std::string EnterPrivateMounts() {
  // The ids are read before unshare, because in a new user namespace they show as the overflow id
  // until a map is written.
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (uid == 0) {
    if (unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
  } else {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    // Without privileges the kernel refuses a gid_map until setgroups is denied. The result needs
    // no check here, since the gid_map write below fails if this was needed and did not work.
    WriteProcFile("/proc/self/setgroups", "deny");
    // For user 1000 the line is "0 1000 1": id 0 inside stands for 1000 outside, for a range of
    // one id.
    if (!WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
        !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
      return "the user namespace takes no id map";
  }
  // Where mounts are shared, as on many systems, new ones would otherwise spread back to the
  // namespace the process came from.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("private mounts: ") + std::strerror(errno);
  return "";
}

// Mounts a file system of one page on `folder` and fills it: folders can still be made there
// (they take no data blocks), files cannot be written. "" when that worked, else why not.
std::string MountFullFileSystem(const std::string& folder) {
  std::filesystem::create_directories(folder);
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=4k,mode=0755") != 0)
    return "mount " + folder + ": " + std::strerror(errno);
  std::ofstream fill(folder + "/fill", std::ios::binary);
  const std::string page(4096, 'x');
  // The first 4096 bytes take the only page, and the next write fails and ends the loop. The flush
  // makes each write reach the file system, so that the stream notices.
  for (int i = 0; i < 4 && fill; ++i) fill.write(page.data(), static_cast<std::streamsize>(page.size())).flush();
  return "";
}

// Runs `body` in a child process and answers what it wrote to the pipe it was given.
std::string OutputOfChild(const std::function<std::string()>& body) {
  // A process of its own keeps the namespace and the environment changes away from the other
  // tests. It also has just one thread after fork, which unshare requires for a new user
  // namespace.
  int fds[2];
  if (pipe(fds) != 0) return "SKIP: no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const std::string out = body();
    const ssize_t written = write(fds[1], out.data(), out.size());
    // _exit leaves out the exit handlers and buffered output the child copied from the test
    // program.
    _exit(written == static_cast<ssize_t>(out.size()) ? 0 : 1);
  }
  // Until the parent closes its own writing end, the read below would never see the end of the
  // output. Reading comes before waitpid, as a child with more output than the pipe holds would
  // wait for a reader.
  close(fds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  return out;
}

TEST(TempDirectoryTest, AFullFileSystemIsPassedOverForTheNextPlace) {
  TempDirectory scratch;
  const std::string root = scratch.Path();
  const std::string full_runtime = root + "full-runtime";
  const std::string full_cache = root + "full-cache";
  const std::string full_tmp = root + "full-tmp";
  const std::string cache = root + "cache";
  const std::string tmp = root + "tmp";
  std::filesystem::create_directories(cache);
  std::filesystem::create_directories(tmp);
  const struct {
    const char* what;
    std::string runtime, cache, tmpdir;
    std::string expected_parent;  // "" when no folder can be written anywhere
  } cases[] = {
      {"runtime folder full", full_runtime, cache, tmp, cache + "/tambala"},
      {"runtime and cache full", full_runtime, full_cache, tmp, tmp},
      {"everything full", full_runtime, full_cache, full_tmp, ""},
  };
  // One line a case: the parent of the chosen folder (or "-") and, when there is none, the
  // failure of every place.
  const std::string out = OutputOfChild([&]() -> std::string {
    if (std::string why = EnterPrivateMounts(); !why.empty()) return "SKIP: " + why;
    // The cache place is filled at its "tambala" subfolder, because that is where TempDirectory
    // makes its folder under XDG_CACHE_HOME.
    for (const std::string& folder : {full_runtime, full_cache + "/tambala", full_tmp}) {
      if (std::string why = MountFullFileSystem(folder); !why.empty()) return "SKIP: " + why;
    }
    std::string lines;
    for (const auto& c : cases) {
      // Nothing restores these variables, as they end with the child.
      setenv("XDG_RUNTIME_DIR", c.runtime.c_str(), 1);
      setenv("XDG_CACHE_HOME", c.cache.c_str(), 1);
      setenv("TMPDIR", c.tmpdir.c_str(), 1);
      TempDirectory dir("tambala");
      std::string parent = "-";
      if (dir.Valid()) {
        parent = std::filesystem::path(dir.Path()).parent_path().parent_path().string();
        // The folder chosen takes files.
        std::ofstream file(dir.Path() + "global.tmp", std::ios::binary);
        // 300 KiB is far more than the one page of a full place, so a folder wrongly chosen there
        // would show as not writable.
        const std::string bytes(300 * 1024, 'b');
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())).flush();
        if (!file) parent += " (not writable)";
      }
      // A tab parts the folder from the failure text, and the parent splits the line at the first
      // one.
      lines += parent + "\t" + dir.Failure() + "\n";
    }
    return lines;
  });
  // Systems that forbid such namespaces or mounts skip the test instead of failing it; substr(6)
  // drops the "SKIP: " mark.
  if (out.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << "no private mounts on this system: " << out.substr(6);
  std::istringstream lines(out);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << out;
    const std::string parent = line.substr(0, line.find('\t'));
    const std::string failure = line.substr(line.find('\t') + 1);
    EXPECT_EQ(parent, c.expected_parent.empty() ? "-" : c.expected_parent) << failure;
    // The failure text is checked only when every place was full; it must then give the reason for
    // all three.
    if (!c.expected_parent.empty()) continue;
    for (const std::string& place : {full_runtime, full_cache + "/tambala", full_tmp})
      EXPECT_NE(failure.find(place + ": No space left on device"), std::string::npos) << failure;
  }
  // Nothing is left in the full places (the child's mounts went with it; their folders are
  // what the parent sees, and they hold nothing of a run).
  for (const std::string& folder : {full_runtime, full_cache + "/tambala", full_tmp}) {
    for (const auto& item : std::filesystem::directory_iterator(folder))
      ADD_FAILURE() << item.path() << " was left behind";
  }
}

}  // namespace
}  // namespace tam::res
