// The song cache's listing of its folder: one walk of the folder answers every file a scan
// compiles, each file's earlier versions removed from what the walk found, every other entry
// (another path's, a write still under way) left where it is.
#include "song/midi_song_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/byte_io.h"
#include "support/file_inspection.h"
#include "tools/tool_test_files.h"

namespace tam {
namespace {

class MidiSongCacheListingTest : public ::testing::Test {
 protected:
  MidiSongCacheListingTest() { std::filesystem::create_directories(Folder()); }
  std::string Folder() const { return dir_.Path("songs/"); }
  void Put(const std::string& name) { platform::WriteFileAtomically(Folder() + name, std::vector<uint8_t>{'x'}); }
  std::vector<std::string> Names() const { return testing_support::FileNames(Folder()); }

  tools::testing::TempDir dir_;
};

constexpr char kA[] = "00000000000000aa-";
constexpr char kB[] = "00000000000000bb-";
constexpr char kC[] = "00000000000000cc-";

TEST_F(MidiSongCacheListingTest, OneWalkRemovesTheEarlierVersionsOfEveryFileAndNothingElse) {
  const std::string a_old = std::string(kA) + "10-1-v1.tam", a_bad = std::string(kA) + "10-2-v1.bad";
  const std::string b_old = std::string(kB) + "20-1-v1.tam", c_kept = std::string(kC) + "30-1-v1.tam";
  const std::string under_way = std::string(kA) + "10-3-v1.tam.tmp12";
  for (const std::string& name : {a_old, a_bad, b_old, c_kept, under_way}) Put(name);

  MidiSongCacheListing listing(Folder());
  EXPECT_EQ(listing.Walks(), 0u) << "nothing is walked before it is needed";
  const std::string a_new = std::string(kA) + "10-4-v1.tam", b_new = std::string(kB) + "21-1-v1.bad";
  Put(a_new);
  listing.RemoveOtherVersions(kA, a_new);
  Put(b_new);
  listing.RemoveOtherVersions(kB, b_new);
  // A file written after the walk and written again in the same run: its first version goes too.
  const std::string d_first = "00000000000000dd-1-1-v1.tam", d_second = "00000000000000dd-2-2-v1.tam";
  Put(d_first);
  listing.RemoveOtherVersions("00000000000000dd-", d_first);
  Put(d_second);
  listing.RemoveOtherVersions("00000000000000dd-", d_second);

  EXPECT_EQ(listing.Walks(), 1u);
  EXPECT_EQ(Names(), (std::vector<std::string>{under_way, a_new, b_new, c_kept, d_second}));
}

TEST_F(MidiSongCacheListingTest, AFolderThatIsNotThereListsNothingAndRemovesNothing) {
  MidiSongCacheListing listing(dir_.Path("missing/"));
  listing.RemoveOtherVersions(kA, std::string(kA) + "1-1-v1.tam");
  EXPECT_EQ(listing.Walks(), 1u);
  EXPECT_TRUE(std::filesystem::exists(Folder()));
}

}  // namespace
}  // namespace tam
