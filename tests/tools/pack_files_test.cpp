/*
 * Builds pack containers from files on disk, lists them again and checks that names, sizes and
 * bytes survive, then feeds the reader damaged packs and runs the command line tool. A pack starts
 * with a 32-bit count, followed by directory entries of a 32-bit offset and a fixed-size name
 * field, and then the data. The last entry is a nameless marker whose offset is the end of the
 * data. Entries hold no size, so a member's length follows from the next offset.
 */
#include "pack/pack_files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "platform/byte_io.h"
#include "tools/tool_test_files.h"

namespace tam::tools {
namespace {

using testing::TempDir;

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(PackFilesTest, RoundTripKeepsNamesSizesAndBytes) {
  TempDir dir;
  const std::vector<std::string> paths = {
      dir.Write("Pal0.BMP", Bytes("BM palette bytes")),
      dir.Write("empty.txt", {}),
      dir.Write("EngOnly8.fnt", Bytes("TFNT....")),
  };
  auto members = ReadMembers(paths, kPackNameSize);
  ASSERT_TRUE(members) << members.Error();
  std::vector<uint8_t> pack;
  ASSERT_TRUE(res::BuildContainer(*members, kPackNameSize, pack));

  // count = members + end marker; the end marker is a nameless entry at the end of the data.
  platform::ByteReader in(pack);
  EXPECT_EQ(*in.U32(), 4u);
  // Skips the count and three entries. With a 64-byte name field that is 4 + 3 * 68 = 208.
  const size_t marker_entry = 4 + 3 * (kPackNameSize + 4);
  in.Seek(marker_entry);
  // The marker's offset gives the last real member its end. The read also moves on by four bytes,
  // so the next one sees the first byte of the name.
  EXPECT_EQ(*in.U32(), pack.size());
  EXPECT_EQ((*in.Bytes(1))[0], 0);

  auto entries = ListContainer(pack, kPackNameSize);
  ASSERT_TRUE(entries) << entries.Error();
  ASSERT_EQ(entries->size(), 3u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Pal0.BMP", "BM palette bytes"}, {"empty.txt", ""}, {"EngOnly8.fnt", "TFNT...."}};
  for (size_t i = 0; i < expected.size(); ++i) {
    const auto& e = (*entries)[i];
    EXPECT_EQ(e.name, expected[i].first) << "names keep their letter case";
    ASSERT_EQ(e.size, expected[i].second.size()) << e.name;
    // Offsets count from the start of the pack, not from the end of the directory, so they index
    // the buffer directly.
    EXPECT_EQ(std::string(pack.begin() + e.offset, pack.begin() + e.offset + e.size), expected[i].second);
  }
  EXPECT_EQ((*entries)[0].offset, 4 + 4 * (kPackNameSize + 4)) << "data follows the directory";
}

TEST(PackFilesTest, MemberNameRules) {
  struct Case {
    std::vector<std::string> names;
    bool ok;
    const char* error_part;
  };
  // 63 characters fill the name field but for the one byte its closing NUL needs; the next case
  // adds a character and must fail.
  const std::string longest(63, 'a');
  const Case cases[] = {
      {{"pal0.bmp", "pal1.bmp", "charinfo.ini"}, true, ""},
      {{longest}, true, ""},
      {{longest + "b"}, false, "at most 63"},
      {{"pal0.bmp", "PAL0.BMP"}, false, "letter case"},
      {{"a.txt", "b.txt", "a.txt"}, false, "letter case"},
      {{""}, false, "empty"},
  };
  for (const auto& c : cases) {
    auto status = CheckMemberNames(c.names, kPackNameSize);
    EXPECT_EQ(status.Succeeded(), c.ok) << c.names.back();
    // The error text is looked at just for the cases that should fail, since a success has none to
    // compare.
    if (!c.ok) {
      EXPECT_NE(status.Error().find(c.error_part), std::string::npos) << status.Error();
    }
  }
}

TEST(PackFilesTest, MissingInputIsNamed) {
  TempDir dir;
  auto members = ReadMembers({dir.Path("nowhere.bmp")}, kPackNameSize);
  ASSERT_FALSE(members);
  EXPECT_NE(members.Error().find("nowhere.bmp"), std::string::npos);
}

TEST(PackFilesTest, MalformedContainersAreRejected) {
  // Appends one raw directory entry, zero-padded to the field size. The name may be at most
  // kPackNameSize long, as the copy has no bound of its own; at exactly that length no NUL
  // remains, which one case below relies on.
  auto entry = [](std::vector<uint8_t>& out, uint32_t offset, std::string_view name) {
    platform::PutU32(out, offset);
    std::vector<uint8_t> field(kPackNameSize, 0);
    std::copy(name.begin(), name.end(), field.begin());
    out.insert(out.end(), field.begin(), field.end());
  };
  const uint32_t dir2 = 4 + 2 * (kPackNameSize + 4);  // end of a two-entry directory
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"shorter than the count", {1, 0}});
  {
    // A count of 0 is wrong even for an empty pack, because the marker itself is counted.
    std::vector<uint8_t> b;
    platform::PutU32(b, 0);
    cases.push_back({"no end marker", b});
  }
  {
    std::vector<uint8_t> b;
    platform::PutU32(b, 3);
    entry(b, dir2, "a");
    cases.push_back({"directory past the end", b});
  }
  {
    std::vector<uint8_t> b;
    platform::PutU32(b, 2);
    // The resize below makes the data reach dir2 + 4, so both offsets lie inside the pack and
    // their order is the one thing wrong.
    entry(b, dir2 + 4, "a");
    entry(b, dir2, "");
    b.resize(dir2 + 4);
    cases.push_back({"offsets go backwards", b});
  }
  {
    std::vector<uint8_t> b;
    platform::PutU32(b, 2);
    entry(b, dir2, "a");
    entry(b, dir2 + 100, "");
    cases.push_back({"offset past the data", b});
  }
  {
    std::vector<uint8_t> b;
    platform::PutU32(b, 2);
    entry(b, dir2, std::string(kPackNameSize, 'x'));
    entry(b, dir2, "");
    cases.push_back({"name without its NUL", b});
  }
  {
    std::vector<uint8_t> b;
    platform::PutU32(b, 2);
    // Offset 4 is where the first entry itself begins, so this member would overlap the directory.
    entry(b, 4, "a");
    entry(b, dir2, "");
    cases.push_back({"member inside the directory", b});
  }
  for (const auto& c : cases) EXPECT_FALSE(ListContainer(c.bytes, kPackNameSize)) << c.what;
}

// The command line tool: exit codes and what lands on disk.
TEST(PackToolTest, PacksListsAndRefusesBadInput) {
  const std::string tool = std::string(TAMBALA_BINARY_DIR) + "/tools/packtool";
  if (!std::filesystem::exists(tool)) GTEST_SKIP() << "packtool is not built";
  TempDir dir;
  const std::string a = dir.Write("Logo.bmp", Bytes("abc"));
  const std::string b = dir.Write("logo.BMP", Bytes("def"));
  const std::string c = dir.Write("credit.ini", Bytes("x"));
  auto run = [](const std::string& command) {
    // The tool's output is discarded; the exit code is the result under test.
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    // A tool that dies from a signal has no exit code. It yields -1, which matches neither 0 nor
    // 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const std::string pack = dir.Path("Global.bin");
  EXPECT_EQ(run(tool + " --out " + pack + " " + a + " " + c), 0);
  auto bytes = platform::ReadWholeFile(pack);
  ASSERT_TRUE(bytes);
  auto entries = ListContainer(*bytes, kPackNameSize);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[1].name, "credit.ini");
  EXPECT_EQ(run(tool + " --list " + pack), 0);

  const std::string refused = dir.Path("refused.bin");
  EXPECT_EQ(run(tool + " --out " + refused + " " + a + " " + b), 2) << "names equal but for case";
  EXPECT_EQ(run(tool + " --out " + refused + " " + dir.Path("missing.bmp")), 2);
  // Both refused runs name the same output, so one check covers them.
  EXPECT_FALSE(std::filesystem::exists(refused)) << "nothing is written on bad input";
  // This file holds the three bytes "abc", too few even for the 32-bit count.
  EXPECT_EQ(run(tool + " --list " + a), 2) << "not a pack";
  EXPECT_EQ(run(tool), 2);
  EXPECT_EQ(run(tool + " --help"), 0);
}

}  // namespace
}  // namespace tam::tools
