/*
 * Checks how leftovers of interrupted writes are recognised and cleared from a folder. A temporary
 * is named after the file being written, with .tmp- and six letters or digits added.
 * IsWriteTemporaryName judges the name alone against a list of file patterns, while
 * RemoveStaleWriteTemporaries also asks for a minimum age, so that a write still going on keeps
 * its file.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/byte_io.h"
#include "res/temp_directory.h"

namespace tam::platform {
namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

TEST(WriteTemporariesTest, OnlyTheExactNamesOfOurWritesCount) {
  const std::vector<std::string> tables = {"*.sco", "scoredir.cfg"};
  // The star has to stand for at least one character, so .sco.tmp-AbC123 does not count. The match
  // is case-sensitive, and settings fails here only because no pattern in this list covers it.
  const struct {
    const char* name;
    bool ours;
  } cases[] = {
      {"song.sco.tmp-AbC123", true},     {"My Song 한.sco.tmp-000000", true},
      {"scoredir.cfg.tmp-xYz789", true}, {"song.sco.tmp-AbC12", false},
      {"song.sco.tmp-AbC1234", false},   {"song.sco.tmp-AbC.12", false},
      {"song.sco", false},               {"song.txt.tmp-AbC123", false},
      {".sco.tmp-AbC123", false},        {"settings.tmp-AbC123", false},
      {"song.sco.TMP-AbC123", false},    {".tmp-AbC123", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsWriteTemporaryName(c.name, tables), c.ours) << c.name;
  EXPECT_TRUE(IsWriteTemporaryName("settings.tmp-AbC123", {"settings"}));
  // A pattern without a star must equal the whole name, not just its end.
  EXPECT_FALSE(IsWriteTemporaryName("mysettings.tmp-AbC123", {"settings"}));
}

TEST(WriteTemporariesTest, AWriteThatDiedIsRemovedOnceNoWriteCanBeInFlight) {
  res::TempDirectory dir;
  const std::string folder = dir.Path() + "scTables";
  std::filesystem::create_directories(folder);
  auto make = [&](const std::string& name, int age_seconds) {
    const std::string path = folder + "/" + name;
    // The stream is a temporary and closes at the end of this statement; a later write would undo
    // the time set below.
    std::ofstream(path) << "rows";
    const timespec times[2] = {{std::time(nullptr) - age_seconds, 0}, {std::time(nullptr) - age_seconds, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    return path;
  };
  const std::string dead = make("song.sco.tmp-Dead01", 3600);
  const std::string in_flight = make("song.sco.tmp-Live01", 0);
  const std::string table = make("song.sco", 3600);
  const std::string not_ours = make("notes.txt.tmp-Dead02", 3600);
  // Eight characters follow the hyphen instead of six, so its age does not matter.
  const std::string odd_name = make("song.sco.tmp-Dead0001", 3600);
  std::filesystem::create_directories(folder + "/dir.sco.tmp-Dead03");

  EXPECT_EQ(RemoveStaleWriteTemporaries(folder, {"*.sco"}, 600), 1);
  EXPECT_FALSE(Exists(dead));
  EXPECT_TRUE(Exists(in_flight));
  EXPECT_TRUE(Exists(table));
  EXPECT_TRUE(Exists(not_ours));
  EXPECT_TRUE(Exists(odd_name));
  EXPECT_TRUE(Exists(folder + "/dir.sco.tmp-Dead03"));
  // A folder that does not exist counts as nothing removed.
  EXPECT_EQ(RemoveStaleWriteTemporaries(folder + "/missing", {"*.sco"}, 600), 0);
}

}  // namespace
}  // namespace tam::platform
