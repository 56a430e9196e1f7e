/*
 * Checks that opening, reading and examining files by path accepts regular files only, and that
 * anything else is refused at once with a reason. The first tests build one directory entry of
 * each kind and put it through the open, the whole-file read and the stat, which must agree except
 * on permissions. Others cover partial reads, the handover of a descriptor to a stream and the
 * wording of size limits. The last puts a FIFO where each reader in its table expects its file.
 * Opening a FIFO for reading normally blocks until a writer comes, so these calls run under
 * ReturnsWithoutWaiting.
 */
#include "platform/regular_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "device/delay_config.h"
#include "platform/byte_io.h"
#include "platform/password_protection.h"
#include "platform/settings_file.h"
#include "platform/sound_decoder.h"
#include "res/archive_file.h"
#include "res/resource_pack.h"
#include "res/temp_directory.h"
#include "results/ranking_store.h"
#include "results/score_table.h"
#include "song/chart_header_cache.h"
#include "song/song_entry.h"
#include "support/fifo_watchdog.h"
#include "support/permission_checks.h"

namespace tam::platform {
namespace {

namespace fs = std::filesystem;
using Kind = FileFailure::Kind;
using testing_support::ReturnsWithoutWaiting;

// Uses lstat, so a link to a FIFO does not count, and looking at it this way cannot block as an
// open could.
bool IsFifo(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

class RegularFileTest : public ::testing::Test {
 protected:
  // Joins without adding a separator, so the directory's path has to end in one.
  std::string Path(const std::string& name) const { return dir_.Path() + name; }
  std::string Write(const std::string& name, const std::string& text) const {
    // The temporary stream is closed at the end of this statement, so the whole text is in the
    // file before its path is returned.
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }

  res::TempDirectory dir_;
};

TEST_F(RegularFileTest, OnlyRegularFilesOpenAndEverythingElseSaysWhatItIs) {
  Write("song.tam", "abc");
  mkfifo(Path("fifo").c_str(), 0600);
  fs::create_directory(Path("folder"));
  // A link to itself: following it never arrives, and the system gives up with an error of its own
  // rather than "missing".
  fs::create_symlink(Path("loop"), Path("loop"));
  fs::create_symlink(Path("song.tam"), Path("link"));
  fs::create_symlink(Path("nowhere"), Path("dangling"));
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The structure starts zeroed and the copy stops one byte short, so the name stays terminated.
  // Binding is what creates the socket's entry in the directory; nobody needs to listen on it.
  std::strncpy(address.sun_path, Path("socket").c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << Path("socket");
  Write("locked", "secret");
  // With no permission bits the file can still be examined by stat but not opened, which is what
  // sets the "unreadable" case apart.
  chmod(Path("locked").c_str(), 0);

  // The limit is inclusive: "abc" has 3 bytes, so 3 lets it through and 2 makes it too large. The
  // locked file holds 6 bytes under a limit of 100, so its size cannot be the reason it is
  // refused.
  const struct {
    const char* what;
    std::string path;
    uint64_t max_bytes;
    FollowLinks links;
    Kind kind;
    const char* text;  // FileFailure::Text("a song file")
  } cases[] = {
      {"regular file", Path("song.tam"), 3, FollowLinks::kYes, Kind::kNone, "can be read"},
      {"link to one", Path("link"), 3, FollowLinks::kYes, Kind::kNone, "can be read"},
      {"missing", Path("gone"), 3, FollowLinks::kYes, Kind::kMissing, "does not exist"},
      {"link to nothing", Path("dangling"), 3, FollowLinks::kYes, Kind::kMissing, "does not exist"},
      {"FIFO", Path("fifo"), 3, FollowLinks::kYes, Kind::kNotRegular, "is a FIFO, not a song file"},
      {"endless device", "/dev/zero", 3, FollowLinks::kYes, Kind::kNotRegular, "is a character device, not a song file"},
      {"folder", Path("folder"), 3, FollowLinks::kYes, Kind::kNotRegular, "is a folder, not a song file"},
      {"socket", Path("socket"), 3, FollowLinks::kYes, Kind::kNotRegular, "is a socket, not a song file"},
      {"link loop", Path("loop"), 3, FollowLinks::kYes, Kind::kLinkLoop, "is a link that loops"},
      {"link refused", Path("link"), 3, FollowLinks::kNo, Kind::kNotRegular, "is a symbolic link, not a song file"},
      {"too large", Path("song.tam"), 2, FollowLinks::kYes, Kind::kTooLarge, "is larger than 2 bytes"},
      {"unreadable", Path("locked"), 100, FollowLinks::kYes, Kind::kUnreadable, "cannot be read: permission denied"},
  };
  // A privileged process passes over permission bits, so the "unreadable" case means something
  // only while the checks are in force.
  testing_support::ScopedPermissionChecks permission_checks;
  ASSERT_TRUE(permission_checks.Active());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RegularFile file;
    int error = 0;
    ASSERT_TRUE(ReturnsWithoutWaiting({Path("fifo")}, [&] {
      file = RegularFile::Open(c.path, c.max_bytes, c.links);
      // Copied straight after the open, before another call can overwrite errno.
      error = errno;
    }));
    EXPECT_EQ(file.Valid(), c.kind == Kind::kNone);
    EXPECT_EQ(file.Failure().kind, c.kind);
    EXPECT_EQ(file.Failure().Text("a song file"), c.text);
    if (!file.Valid()) {
      // ENOENT has to appear for missing files and for no other failure, so a caller that looks
      // only at errno can still tell "not there" from "there but unusable".
      EXPECT_EQ(error == ENOENT, c.kind == Kind::kMissing) << std::strerror(error);
    }
    // The calls below take no choice about links and follow them, so the refused link would
    // succeed there.
    if (c.links == FollowLinks::kNo) continue;

    // The whole-file readers answer the same, and stat alone sees it too (but for
    // permissions, which only an open meets).
    FileFailure failure;
    std::optional<std::vector<uint8_t>> bytes;
    ASSERT_TRUE(ReturnsWithoutWaiting({Path("fifo")}, [&] { bytes = ReadWholeFile(c.path, c.max_bytes, &failure); }));
    EXPECT_EQ(bytes.has_value(), c.kind == Kind::kNone);
    EXPECT_EQ(failure.kind, c.kind);
    if (bytes) {
      EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "abc");
    }
    struct stat info {};
    FileFailure seen;
    const bool regular = StatRegularFile(c.path, c.max_bytes, info, &seen);
    // Stat needs no read permission on the file itself, so the locked file passes here with no
    // failure recorded.
    EXPECT_EQ(regular, c.kind == Kind::kNone || c.kind == Kind::kUnreadable);
    EXPECT_EQ(seen.kind, c.kind == Kind::kUnreadable ? Kind::kNone : c.kind);
  }
  close(listener);
  EXPECT_TRUE(IsFifo(Path("fifo")));
}

TEST_F(RegularFileTest, TheHeadOfAFileIsReadAsFarAsAskedAndReadsBlockAsUsual) {
  const std::string text(200'000, 'x');
  Write("long", text);
  bool cut = false;
  auto head = ReadFileHead(Path("long"), 70'000, cut);
  ASSERT_TRUE(head);
  EXPECT_TRUE(cut);
  EXPECT_EQ(head->size(), 70'000u);
  // Asking for exactly the file's length is not a cut; only bytes left unread make it one, as with
  // 70,000 of 200,000 above.
  head = ReadFileHead(Path("long"), 200'000, cut);
  ASSERT_TRUE(head);
  EXPECT_FALSE(cut);
  EXPECT_EQ(head->size(), 200'000u);
  // The whole-file reader refuses a file one byte over its limit instead of returning a shortened
  // one.
  EXPECT_FALSE(ReadWholeFile(Path("long"), 199'999));

  // The descriptor is a blocking one, as a reader of a file expects; a stream takes it over.
  RegularFile file = RegularFile::Open(Path("long"));
  ASSERT_TRUE(file.Valid());
  EXPECT_EQ(fcntl(file.Descriptor(), F_GETFL) & O_NONBLOCK, 0);
  // Close-on-exec keeps the descriptor from leaking into programs this process starts.
  EXPECT_NE(fcntl(file.Descriptor(), F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(file.Info().st_size, 200'000);
  // Ownership moves to the stream: the file object is no longer valid, and fclose closes the
  // descriptor.
  FILE* stream = file.ReleaseAsStream();
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(file.Valid());
  char first[4] = {};
  EXPECT_EQ(std::fread(first, 1, 3, stream), 3u);
  EXPECT_STREQ(first, "xxx");
  std::fclose(stream);
}

TEST(FileFailureTest, SizesAreWrittenInTheirLargestWholeUnit) {
  // A unit is used only when it divides the limit evenly: 1 MiB + 1024 bytes is 1025 KiB, and 1000
  // is no multiple of 1024, so it stays in bytes.
  const struct {
    uint64_t limit;
    const char* text;
  } cases[] = {{64u << 20, "is larger than 64 MiB"},
               {256u << 10, "is larger than 256 KiB"},
               {1000, "is larger than 1000 bytes"},
               {(1u << 20) + 1024, "is larger than 1025 KiB"}};
  for (const auto& c : cases) {
    EXPECT_EQ((FileFailure{Kind::kTooLarge, 0, 0, c.limit}.Text()), c.text);
  }
}

// A FIFO in place of each file a player keeps (or could put in the program directory): every
// reader answers "not there" or "not readable" at once, and none replaces the FIFO by reading.
class FifoInPlaceOfPlayerFilesTest : public ::testing::Test {
 protected:
  res::TempDirectory dir_;
};

TEST_F(FifoInPlaceOfPlayerFilesTest, EveryReaderAnswersAtOnce) {
  const std::string root = dir_.Path();
  // Each path is relative to the temporary root. A reader that takes a directory instead of a file
  // uses the captured root, and must arrive at the same file by itself.
  const struct {
    const char* file;
    std::function<void(const std::string& path)> read;  // checks what the reader answers
  } cases[] = {
      {"config/tambala/password.key",
       [](const std::string& path) {
         PasswordProtection protection(path);
         EXPECT_FALSE(protection.Unprotect(std::vector<uint8_t>(64, 1)));
         EXPECT_FALSE(protection.Protect("secret")) << "a key file that is no file is never replaced";
       }},
      {"config/tambala/Delay.cfg", [](const std::string& path) { EXPECT_EQ(ReadDelayCount(path), 1); }},
      {"config/tambala/settings",
       [&root](const std::string&) {
         RegistryKey key(root + "config");
         EXPECT_FALSE(key.OpenKey(root + "config", "tambala"));
       }},
      {"cache/tambala/charts.cache",
       [](const std::string& path) {
         ChartHeaderCache cache(path);
         EXPECT_FALSE(cache.Load());
       }},
      {"data/tambala/Ranking.dat",
       [](const std::string& path) {
         RankingStore store;
         EXPECT_FALSE(store.Open(path));
         // Saving is refused after the failed open, so a ranking that could not be read is not
         // overwritten with an empty one.
         EXPECT_FALSE(store.Save(path)) << "what cannot be read is left as it is";
       }},
      {"data/tambala/scoredir.cfg",
       [&root](const std::string&) {
         ScoreTable table;
         table.ChooseDirectory(root + "data/tambala/", root + "shipped/");
         EXPECT_EQ(table.Directory(), root + "data/tambala/scTables/");
       }},
      {"data/tambala/scTables/song623.sco",
       [&root](const std::string&) {
         ScoreTable table;
         table.SetDirectory(root + "data/tambala/scTables/");
         std::string leader = "before";
         table.ReadTopName("song623", leader);
         // The caller's string is left untouched when there is no table to read, whereas Load
         // below succeeds with default entries.
         EXPECT_EQ(leader, "before");
         EXPECT_TRUE(table.Load("song623"));
         EXPECT_EQ(table.GetEntry(0).name, "newPlay");
       }},
      {"data/tambala/Album/song.tam",
       [](const std::string& path) {
         std::string fault;
         EXPECT_EQ(ReadSongEntryFromFile(path, nullptr, &fault), nullptr);
         EXPECT_EQ(fault, "it is a FIFO, not a song file");
         res::ArchiveFile archive("/nowhere/");
         EXPECT_FALSE(archive.Open(path));
       }},
      {"program/Common/Global.bin",
       [&root](const std::string& path) {
         res::ResourcePack pack(root);
         EXPECT_FALSE(pack.Open(path));
       }},
      {"program/Common/wav/click.wav",
       [](const std::string& path) {
         std::string error;
         EXPECT_FALSE(DecodeSoundFile(path, &error));
         EXPECT_EQ(error, path + " is a FIFO, not a sound file");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = root + c.file;
    // mkfifo does not create parent folders, so they are made first.
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_TRUE(ReturnsWithoutWaiting({path}, [&] { c.read(path); })) << "the reader waited on the FIFO";
    // Checked after the reader has run, because a save that renames a new file into place would
    // succeed without ever blocking.
    EXPECT_TRUE(IsFifo(path)) << "the FIFO was replaced";
  }
}

}  // namespace
}  // namespace tam::platform
