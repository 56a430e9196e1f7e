/*
 * Exercises a settings store that keeps typed values in a line-oriented text file, `settings`,
 * inside a private folder under a given root. RegistryKey reads the file when a key is opened,
 * holds changed values in memory, and writes the whole file on Flush or CloseKey through a writer
 * that a test can replace. To tell disk from memory, tests let one key object go and open a second
 * on the same path, or read the file directly. Damaged or oversized input still yields its sound
 * values, while a failed write must leave the old file in place.
 */
#include "platform/settings_file.h"

#include <gtest/gtest.h>

#include "support/file_inspection.h"
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/trace.h"
#include "res/temp_directory.h"

namespace tam::platform {
namespace {

using testing_support::ModeOf;
using testing_support::ReadText;

using namespace std::string_literals;

// Writes a file behind the store's back, folders included. No mode is set, so a test that depends
// on permissions has to call chmod itself.
void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class SettingsFileTest : public ::testing::Test {
 protected:
  res::TempDirectory dir_;
  std::string root_ = dir_.Path() + "config";
  // Built from `root_`, which is built from `dir_`, so the order of the three members matters.
  // Nothing exists at `root_` when a test starts.
  std::string file_ = root_ + "/tambala/settings";
};

TEST_F(SettingsFileTest, OpenFailsWithoutAFileAndCreateMakesPrivateFolderAndFile) {
  RegistryKey key(root_);
  EXPECT_FALSE(key.OpenKey(root_, "tambala"));
  EXPECT_EQ(key.LastResult(), KeyResult::kNotFound);
  EXPECT_FALSE(std::filesystem::exists(root_)) << "a failed open creates nothing";

  ASSERT_TRUE(key.CreateKey(root_, "tambala"));
  EXPECT_EQ(ModeOf(root_), 0700u);
  EXPECT_EQ(ModeOf(root_ + "/tambala"), 0700u);
  EXPECT_EQ(ModeOf(file_), 0600u);
  key.CloseKey();

  RegistryKey again(root_);
  EXPECT_TRUE(again.OpenKey(root_, "tambala")) << "a created key persists: it is not volatile";
}

TEST_F(SettingsFileTest, EveryTypeRoundTripsThroughTheFile) {
  static const char kAwkward[] = "quote \" backslash \\ tab\t newline\n nul\0 high \xC3\xA9\xFF end ";
  // `sizeof` minus one drops the terminator but keeps the NUL inside, where a plain conversion
  // from const char* would stop. The bytes also include one that is not valid UTF-8.
  const std::string awkward(kAwkward, sizeof kAwkward - 1);
  const std::vector<uint8_t> blob = {0, 1, 2, 0xFE, 0xFF, '\n', ' '};
  {
    RegistryKey key(root_);
    ASSERT_TRUE(key.CreateKey(root_, "tambala"));
    EXPECT_TRUE(key.WriteDword("ZERO", 0));
    EXPECT_TRUE(key.WriteDword("MAX", 0xFFFFFFFFu));
    EXPECT_TRUE(key.WriteString("TEXT", awkward));
    EXPECT_TRUE(key.WriteString("EMPTY", ""));
    EXPECT_TRUE(key.WriteProtected("BLOB", blob));
    EXPECT_TRUE(key.WriteProtected("NOBLOB", {}));
    EXPECT_TRUE(key.CloseKey());
  }
  RegistryKey key(root_);
  ASSERT_TRUE(key.OpenKey(root_, "tambala"));
  uint32_t number = 7;
  EXPECT_TRUE(key.ReadDword("ZERO", number));
  EXPECT_EQ(number, 0u);
  EXPECT_TRUE(key.ReadDword("MAX", number));
  EXPECT_EQ(number, 0xFFFFFFFFu);
  EXPECT_EQ(key.LastType(), ValueType::kDword);
  EXPECT_EQ(key.LastSize(), 4u);
  std::string text;
  EXPECT_TRUE(key.ReadString("TEXT", text));
  EXPECT_EQ(text, awkward);
  EXPECT_EQ(key.LastSize(), awkward.size() + 1) << "a text counts its terminator";
  EXPECT_TRUE(key.ReadString("EMPTY", text));
  EXPECT_EQ(text, "");
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(key.ReadProtected("BLOB", bytes));
  EXPECT_EQ(bytes, blob);
  // `bytes` still holds the blob from the read above, so an empty result shows that it was
  // cleared.
  EXPECT_TRUE(key.ReadProtected("NOBLOB", bytes));
  EXPECT_TRUE(bytes.empty());
  // One line per value: the text file stays line-oriented whatever the values hold.
  const std::string file_text = ReadText(file_);
  // Six values were written; the seventh newline ends a line that is not a value.
  EXPECT_EQ(std::count(file_text.begin(), file_text.end(), '\n'), 7);
}

TEST_F(SettingsFileTest, ReadsOfAnotherTypeOrTooLargeFailAndLeaveTheOutputAlone) {
  RegistryKey key(root_);
  ASSERT_TRUE(key.CreateKey(root_, "tambala"));
  key.WriteString("TEXT", "12");
  key.WriteDword("NUMBER", 12);
  key.WriteString("LIMIT", std::string(199, 'a'));
  key.WriteString("OVER", std::string(200, 'a'));
  key.WriteProtected("BIGBLOB", std::vector<uint8_t>(201, 1));

  uint32_t number = 99;
  EXPECT_FALSE(key.ReadDword("TEXT", number));
  EXPECT_EQ(key.LastResult(), KeyResult::kWrongType);
  // A mismatch still reports the type that is stored, and `number` keeps its 99.
  EXPECT_EQ(key.LastType(), ValueType::kString);
  EXPECT_EQ(number, 99u);
  std::string text = "kept";
  EXPECT_FALSE(key.ReadString("NUMBER", text));
  EXPECT_EQ(key.LastResult(), KeyResult::kWrongType);
  EXPECT_EQ(text, "kept");
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(key.ReadProtected("TEXT", bytes));

  EXPECT_TRUE(key.ReadString("LIMIT", text)) << "199 bytes and the terminator fill the 200-byte buffer";
  EXPECT_EQ(text.size(), 199u);
  text = "kept";
  EXPECT_FALSE(key.ReadString("OVER", text));
  EXPECT_EQ(key.LastResult(), KeyResult::kTooLarge);
  // LastSize tells how much room the text needs, 200 bytes plus the terminator, although nothing
  // was copied.
  EXPECT_EQ(key.LastSize(), 201u);
  EXPECT_EQ(text, "kept");
  EXPECT_FALSE(key.ReadProtected("BIGBLOB", bytes));
  EXPECT_EQ(key.LastResult(), KeyResult::kTooLarge);

  EXPECT_FALSE(key.ReadDword("MISSING", number));
  EXPECT_EQ(key.LastResult(), KeyResult::kNotFound);
}

TEST_F(SettingsFileTest, NamesIgnoreCaseAndDeletionPersists) {
  {
    RegistryKey key(root_);
    ASSERT_TRUE(key.CreateKey(root_, "tambala"));
    key.WriteDword("Speed", 5);
    key.WriteDword("SPEED", 6);  // the same value
    key.WriteDword("GONE", 1);
    EXPECT_TRUE(key.DeleteValue("gone"));
    EXPECT_FALSE(key.DeleteValue("gone"));
    EXPECT_EQ(key.LastResult(), KeyResult::kNotFound);
    key.CloseKey();
  }
  RegistryKey key(root_);
  ASSERT_TRUE(key.OpenKey(root_, "tambala"));
  uint32_t number = 0;
  EXPECT_TRUE(key.ReadDword("speed", number));
  EXPECT_EQ(number, 6u);
  EXPECT_FALSE(key.ReadDword("GONE", number));
  // `find` does tell cases apart, so a match would mean that the second spelling had replaced
  // `Speed`.
  EXPECT_EQ(ReadText(file_).find("SPEED"), std::string::npos) << "the name keeps its first spelling";
}

TEST_F(SettingsFileTest, RefusesNamesAndPathsTheFileCannotHold) {
  RegistryKey key(root_);
  // The subkey becomes a folder path below the root, so empty, absolute, `.` and `..` forms are
  // refused before they could lead elsewhere.
  for (const char* subkey : {"", "/abs", "../outside", "a/../b", "a//b", "."}) {
    EXPECT_FALSE(key.CreateKey(root_, subkey)) << subkey;
    EXPECT_EQ(key.LastResult(), KeyResult::kBadName) << subkey;
  }
  EXPECT_FALSE(key.WriteDword("X", 1));
  EXPECT_EQ(key.LastResult(), KeyResult::kNotOpen);
  ASSERT_TRUE(key.CreateKey(root_, "tambala"));
  // A name ends at white space and a leading # marks a comment, so these names could not be read
  // back from their line.
  for (const char* name : {"", "TWO WORDS", "#COMMENT", "TAB\tNAME", "NEW\nLINE"}) {
    EXPECT_FALSE(key.WriteDword(name, 1)) << name;
    EXPECT_EQ(key.LastResult(), KeyResult::kBadName);
  }
}

TEST_F(SettingsFileTest, DamagedLinesAreSkippedAndTheRestIsRead) {
  // The twelve damaged lines are the eleven from NOTYPE to BADB64 and the binary one; the comment,
  // the blank line and the spaces and carriage return after GOOD2 are accepted. 4294967296 is one
  // more than a dword holds. The `s` suffix keeps the text after the embedded NUL.
  WriteText(file_,
            "# comment\n"
            "\n"
            "GOOD1 dword 42\n"
            "NOTYPE\n"
            "BADTYPE qword 1\n"
            "NEG dword -1\n"
            "HEX dword 0x10\n"
            "HUGE dword 4294967296\n"
            "UNQUOTED string hello\n"
            "OPEN string \"no end\n"
            "INNER string \"a\"b\"\n"
            "BADESC string \"\\q\"\n"
            "SHORTHEX string \"\\x4\"\n"
            "BADB64 protected !!!!\n"
            "GOOD2 string \"two words\"  \r\n"
            "\x01\x02\xFF binary junk \0 here\n"
            "GOOD3 protected AAEC\n"
            "GOOD1 dword 43"s);  // a repeated name keeps its last value; no final newline
  TraceCapture trace;
  RegistryKey key(root_);
  ASSERT_TRUE(key.OpenKey(root_, "tambala"));
  EXPECT_TRUE(trace.Contains("12 damaged line(s)"));
  uint32_t number = 0;
  EXPECT_TRUE(key.ReadDword("GOOD1", number));
  EXPECT_EQ(number, 43u);
  std::string text;
  EXPECT_TRUE(key.ReadString("GOOD2", text));
  EXPECT_EQ(text, "two words");
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(key.ReadProtected("GOOD3", bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 1, 2}));
  // Tried as both types, because a damaged line must not leave a value of either kind.
  for (const char* name : {"NOTYPE", "BADTYPE", "NEG", "HEX", "HUGE", "UNQUOTED", "OPEN", "INNER"})
    EXPECT_FALSE(key.ReadDword(name, number) || key.ReadString(name, text)) << name;
}

TEST_F(SettingsFileTest, AFileOverTheLimitKeepsItsSoundFirstPartAndIsRewritten) {
  // The values a player set, then junk lines that grew the file past the limit.
  std::string text = "USERID string \"kim\"\nVOLUME dword 40\n";
  // Each junk line is a comment of 1001 bytes, which is dropped when the file is written back;
  // that is why the rewritten size can be checked against 1000.
  const std::string junk = "# " + std::string(998, 'x') + "\n";
  while (text.size() <= RegistryKey::kMaxFileBytes + 5000) text += junk;
  text += "LATE dword 7\n";  // past the limit: not read
  WriteText(file_, text);

  TraceCapture trace;
  {
    RegistryKey key(root_);
    ASSERT_TRUE(key.OpenKey(root_, "tambala")) << "an oversized file still opens";
    std::string name;
    EXPECT_TRUE(key.ReadString("USERID", name));
    EXPECT_EQ(name, "kim");
    uint32_t number = 0;
    EXPECT_FALSE(key.ReadDword("LATE", number));
    ASSERT_TRUE(key.WriteDword("VOLUME", 55));
    ASSERT_TRUE(key.CloseKey());
  }
  EXPECT_TRUE(trace.Contains("larger than"));
  const std::string rewritten = ReadText(file_);
  EXPECT_LT(rewritten.size(), 1000u) << "the file is written back in its sound form";
  RegistryKey again(root_);
  ASSERT_TRUE(again.OpenKey(root_, "tambala"));
  uint32_t volume = 0;
  EXPECT_TRUE(again.ReadDword("VOLUME", volume));
  EXPECT_EQ(volume, 55u) << "a change made after reading an oversized file is kept";

  // Unchanged, an oversized file is rewritten all the same, so the next change is never lost.
  WriteText(file_, text);
  { RegistryKey untouched(root_); ASSERT_TRUE(untouched.OpenKey(root_, "tambala")); }
  EXPECT_LT(ReadText(file_).size(), 1000u);
}

TEST_F(SettingsFileTest, ParsingNeverReadsPastDamagedInput) {
  // Every prefix of a valid file, cut anywhere (as a torn copy would be), parses without harm.
  std::vector<RegistryKey::Value> values = {{"A", ValueType::kDword, 7, {}},
                                            {"B", ValueType::kString, 0, {'x', '"', 0xC3}},
                                            {"C", ValueType::kProtected, 0, {1, 2, 3, 4, 5}}};
  const std::string text = FormatSettingsFile(values);
  // Cuts from 0 to the full length, so both the empty and the complete text are parsed. The
  // results are dropped: a cut file may lose values, and all that is asked is that parsing ends
  // normally.
  for (size_t cut = 0; cut <= text.size(); ++cut) ParseSettingsFile(std::string_view(text).substr(0, cut));
  const auto whole = ParseSettingsFile(text);
  ASSERT_EQ(whole.size(), 3u);
  EXPECT_EQ(whole[1].bytes, values[1].bytes);
  EXPECT_EQ(whole[2].bytes, values[2].bytes);
}

TEST_F(SettingsFileTest, AnUnreadableOrMisplacedFileNeitherOpensNorIsOverwritten) {
  // create_directories makes `settings` itself a folder. Creating the key must then fail and leave
  // it alone, not replace it.
  std::filesystem::create_directories(file_);  // a folder where the file belongs
  RegistryKey key(root_);
  EXPECT_FALSE(key.OpenKey(root_, "tambala"));
  EXPECT_FALSE(key.CreateKey(root_, "tambala"));
  EXPECT_EQ(key.LastResult(), KeyResult::kIoError);
  EXPECT_TRUE(std::filesystem::is_directory(file_));

  WriteText(dir_.Path() + "plainfile", "x");
  EXPECT_FALSE(key.CreateKey(dir_.Path() + "plainfile", "tambala")) << "the root is a file";
  EXPECT_EQ(key.LastResult(), KeyResult::kIoError);
}

TEST_F(SettingsFileTest, RewritesAnOpenFileAsPrivate) {
  WriteText(file_, "OLD dword 1\n");
  chmod(file_.c_str(), 0644);
  RegistryKey key(root_);
  ASSERT_TRUE(key.OpenKey(root_, "tambala"));
  key.WriteDword("NEW", 2);
  ASSERT_TRUE(key.CloseKey());
  // Writing replaces the loose mode with 0600, and the value that was not touched is carried over.
  EXPECT_EQ(ModeOf(file_), 0600u);
  EXPECT_NE(ReadText(file_).find("OLD dword 1"), std::string::npos);
}

TEST_F(SettingsFileTest, AnUnchangedKeyIsNotRewritten) {
  WriteText(file_, "# hand-written\nOLD dword 1\n");
  RegistryKey key(root_);
  ASSERT_TRUE(key.OpenKey(root_, "tambala"));
  uint32_t number = 0;
  key.ReadDword("OLD", number);
  ASSERT_TRUE(key.CloseKey());
  // A rewrite would drop the comment line, so finding it intact shows that opening, reading and
  // closing wrote nothing.
  EXPECT_EQ(ReadText(file_), "# hand-written\nOLD dword 1\n");
}

// Does everything WriteFileAtomically does up to the rename, then "crashes": the temporary file
// is left behind and the rename never happens.
bool CrashBeforeRename(const std::string& path, std::span<const uint8_t> bytes, unsigned mode) {
  std::string temp = path + ".tmp-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  fchmod(fd, mode);
  [[maybe_unused]] auto written = write(fd, bytes.data(), bytes.size());
  fsync(fd);
  close(fd);
  return false;
}

TEST_F(SettingsFileTest, ACrashBetweenWriteAndRenameLeavesTheOldFile) {
  {
    RegistryKey key(root_);
    ASSERT_TRUE(key.CreateKey(root_, "tambala"));
    key.WriteDword("VOLUME", 40);
    ASSERT_TRUE(key.CloseKey());
  }
  const std::string before = ReadText(file_);
  {
    RegistryKey key(root_, &CrashBeforeRename);
    ASSERT_TRUE(key.OpenKey(root_, "tambala"));
    key.WriteDword("VOLUME", 90);
    key.WriteString("USERID", "NEW");
    EXPECT_FALSE(key.CloseKey());
    EXPECT_EQ(key.LastResult(), KeyResult::kIoError);
  }
  EXPECT_EQ(ReadText(file_), before);
  ASSERT_EQ(FilesIn(root_ + "/tambala").size(), 2u) << "the crashed write left its temporary file";

  RegistryKey key(root_);
  ASSERT_TRUE(key.OpenKey(root_, "tambala"));
  uint32_t volume = 0;
  EXPECT_TRUE(key.ReadDword("VOLUME", volume));
  EXPECT_EQ(volume, 40u) << "the leftover temporary file is never read";
  std::string name;
  EXPECT_FALSE(key.ReadString("USERID", name));
  key.WriteDword("VOLUME", 55);
  ASSERT_TRUE(key.CloseKey());
  EXPECT_EQ(FilesIn(root_ + "/tambala"), std::vector<std::string>{"settings"})
      << "the next good write clears what the crash left";
}

TEST_F(SettingsFileTest, AWriteThatFailsOnTheDiskLeavesTheOldFile) {
  {
    RegistryKey key(root_);
    ASSERT_TRUE(key.CreateKey(root_, "tambala"));
    key.WriteDword("VOLUME", 40);
    ASSERT_TRUE(key.CloseKey());
  }
  const std::string before = ReadText(file_);
  RegistryKey key(root_);
  ASSERT_TRUE(key.OpenKey(root_, "tambala"));
  // 4000 bytes pass the 1024-byte limit set below, so the write stops part-way.
  key.WriteString("USERID", std::string(4000, 'x'));

  // A file-size limit makes the real write fail part-way, as a full disk would.
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  // SIGXFSZ ends the process by default; with the signal ignored, a write past the limit fails
  // with an error instead, which is what Flush has to handle.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  // Lowers the soft limit only, since a process may raise that again up to the unchanged hard
  // limit.
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked after the limit is back, so a failing check cannot leave the
  // rest of the run under it.
  const bool flushed = key.Flush();
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(flushed);
  EXPECT_EQ(ReadText(file_), before);
  // A write that fails cleans up its own temporary file, unlike the crash above.
  EXPECT_EQ(FilesIn(root_ + "/tambala"), std::vector<std::string>{"settings"});
  EXPECT_TRUE(key.Flush()) << "the change is still pending and lands once the disk allows";
  EXPECT_NE(ReadText(file_).find(std::string(4000, 'x')), std::string::npos);
}

// The environment belongs to the whole process, so both variables are saved as copies before
// setenv can invalidate the getenv pointers, and put back at the end.
TEST(UserConfigRootTest, FollowsXdgConfigHomeThenHome) {
  const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string saved_xdg = old_xdg ? old_xdg : "";
  const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  // The trailing slash must not end up doubled in the result.
  setenv("HOME", "/home/player/", 1);
  setenv("XDG_CONFIG_HOME", "/elsewhere/conf", 1);
  EXPECT_EQ(UserConfigRoot(), "/elsewhere/conf");
  setenv("XDG_CONFIG_HOME", "relative/conf", 1);
  EXPECT_EQ(UserConfigRoot(), "/home/player/.config") << "a relative XDG_CONFIG_HOME is ignored";
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(UserConfigRoot(), "/home/player/.config");
  setenv("HOME", saved_home.c_str(), 1);
  // If it was unset before, the unsetenv above has already restored that.
  if (old_xdg) setenv("XDG_CONFIG_HOME", saved_xdg.c_str(), 1);
}

}  // namespace
}  // namespace tam::platform
