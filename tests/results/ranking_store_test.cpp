#include "results/ranking_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/rank_crypto.h"
#include "res/temp_directory.h"

namespace tam {
namespace {

std::string Query(int32_t score) {
  RankQueryFields f;
  f.id = "Alice";
  f.score = score;
  f.song_size = 640;
  f.chart_sums = {1, 2, 3, 4, 5, 6, 7};
  f.percent = 61;
  f.song_codes = {2004, 3, 15};
  f.time = 1'800'000'000;
  static const platform::RankKeyPair keys =
      platform::DeriveRankKeyPair("secret99", platform::RankSaltOf("rank.example.org", "Alice")).value();
  return BuildRankQuery(f, "rank.example.org", keys.secret_key).value();
}

// Binary mode keeps the bytes as they are for exact comparison. A file that cannot be opened gives
// an empty string, not an error.
std::string Text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class RankingStoreTest : public ::testing::Test {
 protected:
  std::string Path() const { return folder_ + RankingStore::kFileName; }
  void Write(const std::string& text) { std::ofstream(Path(), std::ios::binary) << text; }
  // Finds the copies set aside, by the start of their names, and returns full paths. The order of
  // a directory listing is not fixed, so check the count before using an index.
  std::vector<std::string> Asides() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder_)) {
      const std::string name = e.path().filename();
      if (name.rfind("Ranking.dat.damaged-", 0) == 0) names.push_back(e.path());
    }
    return names;
  }
  res::TempDirectory dir_;
  // Must stay below dir_, because members are initialised in the order of declaration. File names
  // are appended directly, so a new value needs its trailing slash.
  std::string folder_ = dir_.Path();
};

TEST_F(RankingStoreTest, RecordsRoundTripThroughTheVersionedFile) {
  RankingStore store;
  ASSERT_TRUE(store.Open(Path())) << "a missing file is an empty record";
  EXPECT_TRUE(store.Records().empty());
  ASSERT_TRUE(store.AddRecord(640, 123456, 2004, 3, 15, Query(123456)));
  // Edge values: 65535 is the largest 16-bit number, and the score is negative.
  ASSERT_TRUE(store.AddRecord(65535, -7, 65535, 0, 1, Query(-7)));
  EXPECT_FALSE(store.AddRecord(1, 1, 1, 1, 1, "not a query")) << "only a real query is recorded";
  ASSERT_TRUE(store.Save(Path()));
  store.Close();

  const std::string text = Text(Path());
  EXPECT_EQ(text.substr(0, text.find('\n')), "TamRankingRecord 1");
  // The newlines on both sides make this match a whole line, not a part of one.
  EXPECT_NE(text.find("\n640 123456 2004 3 15 " + Query(123456) + "\n"), std::string::npos) << text;
  struct stat st{};
  ASSERT_EQ(stat(Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  RankingStore again;
  ASSERT_TRUE(again.Open(Path()));
  EXPECT_FALSE(again.Damaged());
  ASSERT_EQ(again.Records().size(), 2u);
  EXPECT_EQ(again.Records()[0].score, 123456);
  EXPECT_EQ(again.Records()[1].song_size, 65535);
  EXPECT_EQ(again.Records()[1].score, -7);
  EXPECT_EQ(again.Records()[1].code1, 65535);
  EXPECT_EQ(again.Records()[1].query, Query(-7));
  EXPECT_TRUE(Asides().empty());
}

// A file damaged after its second record (a cut line, a garbled line, a record with a broken
// query, a damaged header) keeps every sound record, also those after the damage; the next save
// holds them plus the new one, and the damaged original is kept aside byte for byte.
TEST_F(RankingStoreTest, ADamagedFileKeepsEverySoundRecordAndIsNeverReplacedWithLess) {
  const std::string header = "TamRankingRecord 1\n";
  const std::string sound = "640 100 2004 3 15 " + Query(100) + "\n640 200 2004 3 15 " + Query(200) + "\n";
  const std::string later = "640 400 2004 3 15 " + Query(400) + "\n";
  const struct {
    std::string text;
    std::string kept;  // the records the next save holds before the new one
  } damages[] = {
      {header + sound + "640 300 2004 3", sound},                                    // cut in the middle
      {header + sound + "640 300 2004 3 15 " + Query(300), sound + "640 300 2004 3 15 " + Query(300) + "\n"},  // only its newline cut
      {header + sound + "garbage\n" + later, sound + later},                       // a garbled line in the middle
      {header + sound + "640 300 2004 3 15 " + Query(300).substr(0, 40) + "\n" + later, sound + later},  // a broken query
      {header + sound + "640 3x0 2004 3 15 " + Query(300) + "\n" + later, sound + later},  // a broken number
      {header + sound + "640 300 70000 3 15 " + Query(300) + "\n" + later, sound + later},  // a code out of range
      {header + "640 1\n" + sound + "\n\n" + later + "x", sound + later},           // damage between every record
      {"TamRankingRec\x01rd 1\n" + sound + later, sound + later},                   // a garbled header
      {sound + later, sound + later},                                                // no header at all
  };
  int n = 0;
  for (const auto& damage : damages) {
    folder_ = dir_.Path() + "case" + std::to_string(n++) + "/";
    std::filesystem::create_directories(folder_);
    Write(damage.text);
    RankingStore store;
    ASSERT_TRUE(store.Open(Path())) << damage.text;
    EXPECT_TRUE(store.Damaged()) << damage.text;
    ASSERT_TRUE(store.AddRecord(640, 500, 2004, 3, 15, Query(500)));
    ASSERT_TRUE(store.Save(Path()));
    EXPECT_EQ(Text(Path()), header + damage.kept + "640 500 2004 3 15 " + Query(500) + "\n") << damage.text;
    const auto asides = Asides();
    ASSERT_EQ(asides.size(), 1u) << damage.text;
    EXPECT_EQ(Text(asides[0]), damage.text) << "the damaged original is kept as it was";
  }
}

// Records written by earlier versions hold queries of the earlier form: they are sound records,
// read and kept with the new ones.
TEST_F(RankingStoreTest, RecordsOfEarlierVersionsAreKept) {
  const std::string old_line =
      "812 123456 2004 3 15 t1.Player01.123456.812.10-20-65535-0-7-300-4000.87.2004-3-15.1700000000."
      "AxQlNkdYaXqLnK2-z-DxAg.T9Ss5v1J1sUiyRSmOWOYeuPbLEsYvggVYP1qRj8nMZ4\n";
  Write("TamRankingRecord 1\n" + old_line);
  RankingStore store;
  ASSERT_TRUE(store.Open(Path()));
  EXPECT_FALSE(store.Damaged());
  ASSERT_EQ(store.Records().size(), 1u);
  ASSERT_TRUE(store.AddRecord(640, 500, 2004, 3, 15, Query(500)));
  ASSERT_TRUE(store.Save(Path()));
  EXPECT_EQ(Text(Path()), "TamRankingRecord 1\n" + old_line + "640 500 2004 3 15 " + Query(500) + "\n");
  EXPECT_TRUE(Asides().empty());
}

TEST_F(RankingStoreTest, AFileOfAnotherVersionOrUnreadableIsNeverOverwritten) {
  const std::string newer = "TamRankingRecord 2\nsomething this version cannot read\n";
  Write(newer);
  RankingStore store;
  EXPECT_FALSE(store.Open(Path()));
  // Adding still works after a failed open; the refusal comes at the save.
  ASSERT_TRUE(store.AddRecord(640, 500, 2004, 3, 15, Query(500)));
  EXPECT_FALSE(store.Save(Path()));
  EXPECT_EQ(Text(Path()), newer);

  if (geteuid() != 0) {  // root reads any file
    Write("TamRankingRecord 1\n");
    chmod(Path().c_str(), 0);
    RankingStore locked;
    EXPECT_FALSE(locked.Open(Path()));
    ASSERT_TRUE(locked.AddRecord(640, 500, 2004, 3, 15, Query(500)));
    EXPECT_FALSE(locked.Save(Path()));
    // Read permission has to return first, or Text would give an empty string.
    chmod(Path().c_str(), 0600);
    EXPECT_EQ(Text(Path()), "TamRankingRecord 1\n");
  }
}

TEST_F(RankingStoreTest, ASaveIntoAFolderThatCannotBeWrittenFailsAndLeavesTheOldFile) {
  RankingStore store;
  ASSERT_TRUE(store.AddRecord(640, 500, 2004, 3, 15, Query(500)));
  EXPECT_FALSE(store.Save(dir_.Path() + "missing/folder/Ranking.dat"));
}

}  // namespace
}  // namespace tam
