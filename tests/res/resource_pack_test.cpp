/*
 * Builds small containers with BuildContainer, writes them to disk and reads them back through
 * ResourcePack (64-byte names) and ArchiveFile (16-byte names). A container starts with a 4-byte
 * count, followed by directory entries of a 4-byte offset and a name, then the data; a last entry
 * marks where the data ends. ResourcePack extracts to its own TempPath(), ArchiveFile to a path
 * the caller gives. The tests cover name matching, damaged or cut files, memory use, write errors
 * and the removal of temporary files.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/byte_io.h"
#include "res/archive_file.h"
#include "res/pack_writer.h"
#include "res/resource_pack.h"
#include "res/temp_directory.h"

namespace tam::res {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Containers go to dir_ and extracted members to temp_, so a check for leftovers in temp_ sees
// only what the readers made.
class PackTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_.Path() + name;
    // The unnamed stream is destroyed at the end of this statement, so the bytes are on disk
    // before a reader opens the path.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
  std::string ReadTemp(const std::string& path) {
    auto bytes = platform::ReadWholeFile(path);
    // The marker text keeps a file that does not exist distinct from an empty one.
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
  }
  TempDirectory dir_;
  TempDirectory temp_;
};

TEST_F(PackTest, FindsMembersWithoutRegardToCaseAndNeverTheEndMarker) {
  std::vector<uint8_t> pack;
  ASSERT_TRUE(BuildContainer({{"pal0.bmp", Bytes("PALETTE")}, {"EngOnly8.fnt", Bytes("FONT")}}, 64, pack));
  const std::string path = Write("Global.bin", pack);
  ResourcePack reader(temp_.Path());
  ASSERT_TRUE(reader.Open(path));
  EXPECT_FALSE(reader.Open(path)) << "a second Open while open must fail";
  // Two members and the end marker: the count covers the marker although no name lookup may find
  // it.
  EXPECT_EQ(reader.Count(), 3);

  const struct {
    const char* name;
    bool found;
    const char* content;
  } cases[] = {
      {"pal0.bmp", true, "PALETTE"},
      {"PAL0.BMP", true, "PALETTE"},
      {"engonly8.FNT", true, "FONT"},
      {"", false, ""},  // the end marker's (empty) name
      {"missing.bmp", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reader.ExtractToTemp(c.name), c.found);
    if (c.found) {
      EXPECT_EQ(ReadTemp(reader.TempPath()), c.content);
    }
  }
}

TEST_F(PackTest, SizeZeroMemberExtractsToAnEmptyFile) {
  std::vector<uint8_t> pack;
  // A member's size is the gap between its offset and the next entry's, so here both offsets are
  // equal.
  ASSERT_TRUE(BuildContainer({{"empty.txt", {}}, {"next.txt", Bytes("x")}}, 64, pack));
  ResourcePack reader(temp_.Path());
  ASSERT_TRUE(reader.Open(Write("p.bin", pack)));
  ASSERT_TRUE(reader.ExtractToTemp("empty.txt"));
  EXPECT_EQ(ReadTemp(reader.TempPath()), "");
}

TEST_F(PackTest, MissingMemberStreamReadsAsEmpty) {
  std::vector<uint8_t> pack;
  ASSERT_TRUE(BuildContainer({{"a.txt", Bytes("abc")}}, 64, pack));
  ResourcePack reader(temp_.Path());
  ASSERT_TRUE(reader.Open(Write("p.bin", pack)));
  FILE* stream = reader.OpenMemberStream("credit.ini");
  // A missing member gives a stream already at its end rather than null, and the caller still has
  // to close it.
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(std::fgetc(stream), EOF);
  std::fclose(stream);
  stream = reader.OpenMemberStream("A.TXT");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(std::fgetc(stream), 'a');
  std::fclose(stream);
}

TEST_F(PackTest, SongNamesAreTheSameInTheirFirstThirteenCharacters) {
  std::vector<uint8_t> song;
  ASSERT_TRUE(BuildContainer({{"abcdefghijklmX", Bytes("first")}, {"ABCDEFGHIJKLMY", Bytes("second")},
                              {"mid", Bytes("MThd")}},
                             16, song));
  ArchiveFile reader(temp_.Path());
  ASSERT_TRUE(reader.Open(Write("song.tam", song)));
  const std::string out = temp_.Path() + "mid.tmp";
  // The three long names share their 13 letters a to m and differ in the 14th. The first match in
  // directory order wins, so "second" cannot be reached by name.
  ASSERT_TRUE(reader.Extract("abcdefghijklmZ", out));
  EXPECT_EQ(ReadTemp(out), "first");
  ASSERT_TRUE(reader.Extract("MID", out));
  EXPECT_EQ(ReadTemp(out), "MThd");
}

TEST_F(PackTest, DamagedContainersAreRefused) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty file", {}},
      {"short count", {1, 0}},
      {"count beyond the file", {0xFF, 0xFF, 0xFF, 0x0F, 0, 0, 0, 0}},
      {"directory cut short", {2, 0, 0, 0, 72, 0, 0, 0, 'a', 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResourcePack reader(temp_.Path());
    EXPECT_FALSE(reader.Open(Write("bad.bin", c.bytes)));
    // Extracting after a failed Open has to answer false as well.
    EXPECT_FALSE(reader.ExtractToTemp("a"));
  }
  ResourcePack reader(temp_.Path());
  EXPECT_FALSE(reader.Open(dir_.Path() + "no-such-file.bin"));
}

TEST_F(PackTest, MemberCutShortByTheEndOfTheFileExtractsWhatThereIs) {
  std::vector<uint8_t> pack;
  ASSERT_TRUE(BuildContainer({{"a.txt", Bytes("abcdef")}}, 64, pack));
  // The last member's data ends the container, so this drops "def" while the directory still
  // promises six bytes.
  pack.resize(pack.size() - 3);
  ResourcePack reader(temp_.Path());
  ASSERT_TRUE(reader.Open(Write("p.bin", pack)));
  ASSERT_TRUE(reader.ExtractToTemp("a.txt"));
  EXPECT_EQ(ReadTemp(reader.TempPath()), "abc");
}

// Runs `body` in a child process whose address space may grow by at most `headroom` bytes
// beyond what it has now; the child's exit code is body's answer (0 when true). Sanitizer
// runtimes reserve terabytes of address space, so under them the body runs without the limit.
bool PassesUnderMemoryLimit(size_t headroom, const std::function<bool()>& body) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  (void)headroom;
  return body();
#else
  // The limit is set in a child because it would otherwise stay on the test process and starve
  // later tests.
  const pid_t child = fork();
  if (child == 0) {
    size_t pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      // The first number in statm is the process's total size in pages. With 10000 pages of 4096
      // bytes and 512 MB of headroom the limit is 40960000 + 536870912 = 577830912 bytes.
      if (std::fscanf(statm, "%zu", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    const rlimit limit{pages * static_cast<size_t>(sysconf(_SC_PAGESIZE)) + headroom, RLIM_INFINITY};
    // Without a known size or a working limit the test would prove nothing, so this counts as a
    // failure.
    if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
    // _exit skips the destructors of the copied fixture, which would delete folders the parent
    // still uses.
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return false;
  // A child ended by a signal, for example by abort after an uncaught bad_alloc, also answers
  // false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

TEST_F(PackTest, MemberClaimingGigabytesCostsOnlyWhatTheFileHolds) {
  // The directory's end marker claims 3 GB for the last member; the file holds 8 bytes of it.
  const struct {
    const char* what;
    size_t name_size;
  } cases[] = {{"song file", 16}, {"resource pack", 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> container;
    ASSERT_TRUE(BuildContainer({{"inf", Bytes("INFO")}, {"mid", Bytes("MThd0006")}}, c.name_size, container));
    // The marker follows the count and two entries: 4 + 2 * 20 = 44 for a song file, 4 + 2 * 68 =
    // 140 for a resource pack.
    const size_t end_marker = 4 + 2 * (4 + c.name_size);
    const uint32_t claimed_end = 0xC0000000u;
    // Offsets are stored lowest byte first, so the four bytes become 00 00 00 C0.
    for (int i = 0; i < 4; ++i) container[end_marker + i] = static_cast<uint8_t>(claimed_end >> (8 * i));
    const std::string path = Write("huge.bin", container);
    const std::string out = dir_.Path() + "member.out";
    EXPECT_TRUE(PassesUnderMemoryLimit(size_t{512} << 20, [&] {
      if (c.name_size == 16) {
        ArchiveFile reader(temp_.Path());
        return reader.Open(path) && reader.Extract("mid", out);
      }
      ResourcePack reader(temp_.Path());
      if (!reader.Open(path) || !reader.ExtractToTemp("mid")) return false;
      // The file is moved away before the reader's destructor removes it. The child's memory is
      // lost, so the parent can judge the content only through this file.
      return std::rename(reader.TempPath().c_str(), out.c_str()) == 0;
    })) << "the extraction failed under a 512 MB limit";
    EXPECT_EQ(ReadTemp(out), "MThd0006");
  }
}

TEST_F(PackTest, NoTemporaryFileIsLeftBehind) {
  std::vector<uint8_t> pack, song;
  ASSERT_TRUE(BuildContainer({{"pal0.bmp", Bytes("P")}}, 64, pack));
  ASSERT_TRUE(BuildContainer({{"inf", Bytes("I")}, {"mid", Bytes("M")}}, 16, song));
  const std::string pack_path = Write("Global.bin", pack);
  const std::string song_path = Write("s.tam", song);
  {
    ResourcePack reader(temp_.Path());
    ASSERT_TRUE(reader.Open(pack_path));
    ASSERT_TRUE(reader.ExtractToTemp("pal0.bmp"));
    ArchiveFile archive(temp_.Path());
    ASSERT_TRUE(archive.Open(song_path));
    ASSERT_TRUE(archive.Extract("inf", temp_.Path() + "inf.tmp"));
    ASSERT_TRUE(archive.Extract("mid", temp_.Path() + "mid.tmp"));
  }
  for (const char* name : {"global.tmp", "mid.tmp", "inf.tmp"})
    EXPECT_NE(access((temp_.Path() + name).c_str(), F_OK), 0) << name;
}

TEST(TempDirectoryTest, IsPrivateAndRemovedWithItsFiles) {
  std::string path;
  {
    TempDirectory dir;
    ASSERT_TRUE(dir.Valid());
    path = dir.Path();
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: full access for the owner,
    // none for others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::ofstream(path + "global.tmp") << "x";
  }
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace tam::res

namespace tam::res {
namespace {

TEST_F(PackTest, AMemberThatCannotBeWrittenIsToldFromAMissingOne) {
  std::vector<uint8_t> pack;
  ASSERT_TRUE(BuildContainer({{"pal0.bmp", Bytes("PALETTE")}}, 64, pack));
  ResourcePack reader(temp_.Path());
  ASSERT_TRUE(reader.Open(Write("Global.bin", pack)));
  EXPECT_FALSE(reader.ExtractToTemp("missing.bmp"));
  EXPECT_EQ(reader.LastWriteError(), 0) << "a missing member is no write failure";
  // That mkdir succeeds also shows that the failed lookup left no file at TempPath(). A folder in
  // the way blocks writing even for root, which permission bits would not.
  ASSERT_EQ(mkdir(reader.TempPath().c_str(), 0700), 0);  // global.tmp cannot be written now
  EXPECT_FALSE(reader.ExtractToTemp("pal0.bmp"));
  EXPECT_EQ(reader.LastWriteError(), EISDIR);
  rmdir(reader.TempPath().c_str());
  EXPECT_TRUE(reader.ExtractToTemp("pal0.bmp"));
  // The successful extraction has to clear the earlier EISDIR.
  EXPECT_EQ(reader.LastWriteError(), 0);
}

}  // namespace
}  // namespace tam::res
